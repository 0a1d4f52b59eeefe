// The processor's cycle counter (DWT_CYCCNT, the data watchpoint and trace unit's page routed to
// the board's bus) in the emulator: it counts the cycles the emulator charges, one per instruction
// or, with the cycle model, the Cortex-M4's (Technical Reference Manual, Table 3-1), and a reading
// around a call of the real image's SysCtlDelay gives exactly what the board clock advanced.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board/board.hpp"
#include "tests/support/emu_booted_image.hpp"
#include "tests/support/emu_test_image.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/emulator/emulator.hpp"

namespace emu_cycle_counter_test {

using namespace emu_test;

// Registers from the architecture.
constexpr std::uint32_t kDemcr = 0xE000EDFC;
constexpr std::uint32_t kTrcena = 1u << 24;
constexpr std::uint32_t kDwtCtrl = 0xE0001000;
constexpr std::uint32_t kCyccntena = 1u << 0;
constexpr std::uint32_t kCyccnt = 0xE0001004;

// The image's own code enables the counter and reads it before and after ten NOPs: the difference
// is the NOPs' cycles and the second load's (the first load's cycle lies before its reading).
TEST(EmuCycleCounter, CountsTheCyclesTheEmulatorCharges) {
    constexpr unsigned kNops = 10;
    TestImage image;
    const std::uint32_t routine = image.name("cycles_of_ten_nops");
    image.mov32(r1, kDemcr);
    image.mov32(r0, kTrcena);
    image.str(r0, r1);
    image.mov32(r1, kDwtCtrl);
    image.movs(r0, kCyccntena);
    image.str(r0, r1);
    image.ldr(r0, r1, kCyccnt - kDwtCtrl);
    for (unsigned i = 0; i < kNops; ++i) {
        image.nop();
    }
    image.ldr(r2, r1, kCyccnt - kDwtCtrl);
    image.half(0x1A10);  // subs r0, r2, r0
    image.bx(lr);

    struct Case {
        bool cycle_model;
        std::uint32_t cycles;
    };
    // A load on the private bus costs 2 (no wait), a NOP 1; without the model every instruction 1.
    const Case cases[] = {{false, kNops + 1}, {true, kNops + 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycle_model ? "cycle model" : "one cycle per instruction");
        Booted booted(image);
        ASSERT_TRUE(booted.emulator);
        std::string error;
        ASSERT_TRUE(booted.emulator->set_cycle_model(c.cycle_model, error)) << error;
        const std::uint64_t start = booted.board->clock.now();
        ASSERT_EQ(booted.emulator->call(routine, {}, start + 1'000), emulator::RunEnd::Returned);
        EXPECT_EQ(booted.emulator->cpu().reg(UC_ARM_REG_R0), c.cycles);
        EXPECT_EQ(booted.board->bus.counters().refused(), 0u);
    }
}

// The real image's busy wait, timed by the counter read through the board's registers before and
// after the call: the counter moves exactly as the board clock, and that is three cycles a count
// with the cycle model, one a instruction without.
TEST(EmuCycleCounterRealImage, TimesSysCtlDelayAsTheBoardClockAdvances) {
    const auto& loaded = loaded_target_image();
    ASSERT_TRUE(loaded.elf) << loaded.error;
    for (const bool cycle_model : {false, true}) {
        SCOPED_TRACE(cycle_model ? "cycle model" : "one cycle per instruction");
        sim::Board board;
        std::string error;
        auto emulated = emulator::Emulator::create(board, *loaded.elf, error);
        ASSERT_TRUE(emulated) << error;
        emulated->reset();
        ASSERT_TRUE(emulated->set_cycle_model(cycle_model, error)) << error;
        const auto delay = emulated->symbols().address_of("SysCtlDelay(unsigned long)");
        ASSERT_TRUE(delay);
        board.bus.write(kDemcr, kTrcena);
        board.bus.write(kDwtCtrl, kCyccntena);

        const std::uint32_t before = board.bus.read(kCyccnt);
        const std::uint64_t start = board.clock.now();
        const std::uint64_t instructions = emulated->instructions();
        ASSERT_EQ(emulated->call(*delay & ~1u, std::vector<std::uint32_t>{1000}, start + 100'000),
                  emulator::RunEnd::Returned);
        const std::uint32_t counted = board.bus.read(kCyccnt) - before;

        EXPECT_EQ(counted, board.clock.now() - start);
        EXPECT_EQ(counted, cycle_model ? 3'000u : emulated->instructions() - instructions);
    }
}

}  // namespace emu_cycle_counter_test
