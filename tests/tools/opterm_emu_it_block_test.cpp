// A run that ends inside an IT block, where the engine cannot stop: the run and the one that goes
// on from its end execute each instruction once, with its condition, just as one run straight
// through.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "sim/board/board.hpp"
#include "tests/support/emu_booted_image.hpp"
#include "tests/support/emu_test_image.hpp"
#include "tests/support/timer0_interrupt.hpp"
#include "tools/lib/emulator/emulator.hpp"

namespace {

using namespace emu_test;

// r3 counts the passes; its low bit picks which of the IT block's two additions runs: r1 counts
// the even passes, r5 the odd ones. An instruction of the block run twice, or run without its
// condition, puts r1 + r5 above r3 or gives the wrong one.
//
// With `timer_period` above 0, Timer 0A interrupts the loop every that many cycles (once, with
// `one_shot`); its handler counts its entries at kEntries.
constexpr std::uint32_t kEntries = 0x20002000;

TestImage alternating_it_block(std::uint32_t timer_period = 0, bool one_shot = false) {
    TestImage image;
    emit_timer0_handler(image, kEntries);
    image.set_vector(1, image.name("thread"));
    if (timer_period != 0) {
        emit_timer0_start(image, kEntries, timer_period, one_shot);
    }
    const std::uint32_t loop = image.here();
    image.half(0x3301);  // adds r3, #1
    image.half(0x07DC);  // lsls r4, r3, #31 (Z: r3 even)
    image.half(0xBF0C);  // ite eq
    image.half(0x3101);  // addeq r1, #1
    image.half(0x3501);  // addne r5, #1
    image.b(loop);
    return image;
}

struct Registers {
    std::uint32_t r1, r3, r5;
    std::uint64_t instructions, cycle;
    bool operator==(const Registers&) const = default;
};

Registers registers_of(Booted& booted) {
    const emulator::UnicornCpu& cpu = booted.emulator->cpu();
    return {cpu.reg(UC_ARM_REG_R1), cpu.reg(UC_ARM_REG_R3), cpu.reg(UC_ARM_REG_R5),
            booted.emulator->instructions(), booted.board->clock.now()};
}

TEST(ItBlockEnds, ARunEndedAtAnyCycleGoesOnAsTheRunThatNeverStopped) {
    constexpr std::uint64_t kEnd = 200;
    const TestImage image = alternating_it_block();
    Booted straight(image);
    ASSERT_TRUE(straight.emulator);
    straight.emulator->run_until(kEnd);
    const Registers expected = registers_of(straight);
    ASSERT_EQ(expected.r1 + expected.r5, expected.r3) << "the loop itself";

    // Every cycle of a few passes, so that the first run ends at each instruction of the block.
    for (std::uint64_t split = 20; split < 40; ++split) {
        Booted parted(image);
        ASSERT_TRUE(parted.emulator);
        parted.emulator->run_until(split);
        parted.emulator->run_until(kEnd);
        const Registers got = registers_of(parted);
        EXPECT_EQ(got.r1 + got.r5, got.r3) << "ended at cycle " << split;
        EXPECT_TRUE(got == expected)
            << "ended at cycle " << split << ": r1 " << got.r1 << " r3 " << got.r3 << " r5 "
            << got.r5 << " after " << got.instructions << " instructions at cycle " << got.cycle
            << "; straight through: r1 " << expected.r1 << " r3 " << expected.r3 << " r5 "
            << expected.r5 << " after " << expected.instructions << " at cycle " << expected.cycle;
    }
}

// An interrupt due inside the IT block is taken after it: entered there, the return would run the
// rest of the block again without its condition. Timer periods a cycle apart put the time-out at
// every instruction of the loop.
TEST(ItBlockEnds, AnInterruptNeverBreaksTheBlock) {
    for (std::uint32_t period = 61; period < 73; ++period) {
        const TestImage image = alternating_it_block(period);
        Booted booted(image);
        ASSERT_TRUE(booted.emulator);
        booted.emulator->run_until(6000);
        const Registers got = registers_of(booted);
        EXPECT_GT(booted.word(kEntries), 80u) << "period " << period;
        // The run may end between a pass's count and its block.
        const std::uint32_t blocks = got.r1 + got.r5;
        EXPECT_TRUE(blocks == got.r3 || blocks + 1 == got.r3) << "period " << period;
        EXPECT_EQ(got.r1, blocks / 2) << "period " << period << ": the even passes";
    }
}

// One interrupt, due at each instruction of a pass in turn: it costs the same wherever it falls
// due, so the loop stands at the same place afterwards. Taken inside the IT block, the rest of the
// block ran uncounted and uncharged, a pass an instruction short.
TEST(ItBlockEnds, AnInterruptCostsTheSameWhereverItFallsDue) {
    constexpr std::uint64_t kEnd = 2000;
    std::optional<Registers> first;
    for (std::uint32_t due = 100; due < 112; ++due) {
        const TestImage image = alternating_it_block(due, true);
        Booted booted(image);
        ASSERT_TRUE(booted.emulator);
        booted.emulator->run_until(kEnd);
        ASSERT_EQ(booted.word(kEntries), 1u) << "due at " << due;
        Registers got = registers_of(booted);
        got.cycle = booted.emulator->pc();  // where the loop stands, in place of the time
        if (!first) {
            first = got;
            continue;
        }
        EXPECT_TRUE(got == *first)
            << "due at " << due << ": r3 " << got.r3 << " after " << got.instructions
            << " instructions at " << std::hex << got.cycle << "; due at 100: r3 " << std::dec
            << first->r3 << " after " << first->instructions << " at " << std::hex << first->cycle;
    }
}

}  // namespace
