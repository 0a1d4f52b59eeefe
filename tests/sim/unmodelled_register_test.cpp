// An access to a register the board does not model, inside a mapped and clocked module: counted
// per module and register, named by the data sheet's name where the model knows it (else by its
// offset), read as 0 with the write dropped; with strict registers refused like a bus fault, so
// that a run ends at it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board/board.hpp"
#include "sim/board/runner.hpp"

namespace {

// Addresses from the data sheet.
constexpr std::uint32_t kRcgcSsi = 0x400FE61C;
constexpr std::uint32_t kRcgcTimer = 0x400FE604;
constexpr std::uint32_t kSsi1 = 0x40009000;
constexpr std::uint32_t kSsi1Pp = kSsi1 + 0xFC0;        // SSIPP: peripheral properties
constexpr std::uint32_t kSsi1Reserved = kSsi1 + 0x100;  // no register there
constexpr std::uint32_t kSsi1Cpsr = kSsi1 + 0x010;
constexpr std::uint32_t kTimer0 = 0x40030000;
constexpr std::uint32_t kTimer0Match = kTimer0 + 0x030;  // GPTMTAMATCHR

struct Counts {
    std::uint64_t reads;
    std::uint64_t writes;
};

Counts counts_of(const std::vector<sim::UnmodelledRegister>& list, std::uint32_t address) {
    for (const auto& r : list) {
        // cppcheck-suppress useStlAlgorithm ; returning the match reads better than find_if
        if (r.address == address) {
            return {r.reads, r.writes};
        }
    }
    return {0, 0};
}

class UnmodelledRegister : public ::testing::Test {
  protected:
    UnmodelledRegister() {
        board.bus.write(kRcgcSsi, 1u << 1);
        board.bus.write(kRcgcTimer, 1u << 0);
    }
    sim::Board board;
};

TEST_F(UnmodelledRegister, IsCountedNamedReadsZeroAndDropsTheWrite) {
    EXPECT_TRUE(board.bus.write(kSsi1Pp, 0x1234)) << "refused without strict registers";
    EXPECT_EQ(board.bus.read(kSsi1Pp), 0u);
    EXPECT_EQ(board.bus.read(kSsi1Pp), 0u);
    board.bus.write(kSsi1Reserved, 0xFF);
    EXPECT_EQ(board.bus.read(kSsi1Reserved), 0u) << "the dropped write was kept";
    board.bus.write(kTimer0Match, 0x55);
    EXPECT_EQ(board.bus.read(kTimer0Match), 0u) << "the dropped write was kept";
    board.bus.write(kSsi1Cpsr, 4);  // a modelled register counts nothing

    const auto list = board.bus.unmodelled_registers();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].module, "SSI1");
    EXPECT_EQ(list[0].label(), "0x100");
    EXPECT_EQ(list[1].module, "SSI1");
    EXPECT_EQ(list[1].label(), "SSIPP");
    EXPECT_EQ(list[1].offset, 0xFC0u);
    EXPECT_EQ(list[2].module, "TIMER0");
    EXPECT_EQ(list[2].label(), "GPTMTAMATCHR");
    const Counts pp = counts_of(list, kSsi1Pp);
    EXPECT_EQ(pp.reads, 2u);
    EXPECT_EQ(pp.writes, 1u);
    EXPECT_EQ(counts_of(list, kSsi1Reserved).writes, 1u);
    EXPECT_EQ(board.bus.counters().unmodelled, 7u);
    EXPECT_EQ(board.bus.counters().refused(), 0u);
}

TEST_F(UnmodelledRegister, IsLeftAloneByTheDebuggersLook) {
    EXPECT_FALSE(board.bus.peek(kSsi1Pp).has_value());
    EXPECT_EQ(board.bus.peek(kSsi1Cpsr), 0u);
    EXPECT_TRUE(board.bus.unmodelled_registers().empty());
    EXPECT_EQ(board.bus.counters().unmodelled, 0u);
}

std::uint32_t g_address = 0;
bool g_write = false;
bool g_went_on = false;

void access_then_go_on() {
    if (g_write) {
        sim::processor_write(g_address, 0xFF);
    } else {
        static_cast<void>(sim::processor_read(g_address));
    }
    g_went_on = true;
}

TEST_F(UnmodelledRegister, WithStrictRegistersEndsTheRunAtTheAccess) {
    board.bus.set_strict_registers(true);
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read");
        board.bus_fault.reset();
        g_address = write ? kSsi1Reserved : kSsi1Pp;
        g_write = write;
        g_went_on = false;
        EXPECT_EQ(sim::run_until(board, board.clock.now() + 1000, access_then_go_on),
                  sim::RunEnd::Fault);
        EXPECT_FALSE(g_went_on) << "the firmware ran on past the refused access";
        ASSERT_TRUE(board.bus_fault);
        EXPECT_EQ(board.bus_fault->kind, sim::BusFaultKind::UnmodelledRegister);
        EXPECT_EQ(board.bus_fault->address, g_address);
        EXPECT_EQ(board.bus_fault->write, write);
    }
    EXPECT_EQ(board.bus.counters().refused_unmodelled, 2u);
    EXPECT_EQ(board.bus.unmodelled_registers().size(), 2u);
}

TEST_F(UnmodelledRegister, WithStrictRegistersAModelledRegisterStillAnswers) {
    board.bus.set_strict_registers(true);
    g_address = kSsi1Cpsr;
    g_write = true;
    g_went_on = false;
    EXPECT_EQ(sim::run_until(board, board.clock.now() + 1000, access_then_go_on),
              sim::RunEnd::Returned);
    EXPECT_TRUE(g_went_on);
    EXPECT_EQ(board.bus.read(kSsi1Cpsr), 0xFEu);
}

TEST(UnmodelledRegisterTitle, SaysTheBoardDoesNotModelIt) {
    EXPECT_STREQ(sim::bus_fault_title(sim::BusFaultKind::UnmodelledRegister),
                 "register access to a register the board does not model");
}

}  // namespace
