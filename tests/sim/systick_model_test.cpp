// The system timer (SysTick) model against the ARMv7-M architecture's definition: a 24-bit counter
// counting down at the processor clock or at the oscillator's quarter (4 MHz, every fourth cycle of
// the 16 MHz board clock), reloading STRELOAD on the tick after it reaches 0, COUNT set by the
// count from 1 to 0 and cleared by reading STCTRL or writing STCURRENT, and the SysTick exception
// pended at the very cycle of the count to 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/board/board.hpp"

namespace systick_model_test {

// Addresses and bits from the architecture's system timer registers.
constexpr std::uint32_t kStctrl = 0xE000E010;
constexpr std::uint32_t kStreload = 0xE000E014;
constexpr std::uint32_t kStcurrent = 0xE000E018;
constexpr std::uint32_t kEnable = 1u << 0;
constexpr std::uint32_t kInten = 1u << 1;
constexpr std::uint32_t kProcessorClock = 1u << 2;  // CLK_SRC
constexpr std::uint32_t kCount = 1u << 16;

// Reload value `reload`, the counter cleared, then STCTRL = `control`, at the board's cycle.
void start(sim::Board& board, std::uint32_t reload, std::uint32_t control) {
    board.bus.write(kStreload, reload);
    board.bus.write(kStcurrent, 0);
    board.bus.write(kStctrl, control);
}

void advance_to(sim::Board& board, std::uint64_t cycle) {
    board.clock.advance(cycle - board.clock.now());
}

// The same probes in ticks at either clock: the counter as STCURRENT reads it, and COUNT as a read
// of STCTRL finds it (the read clears it, so each probe sees the wraps since the one before).
TEST(SysTickModel, CountsDownReloadsAndFlagsEachWrapAtEitherClock) {
    constexpr std::uint32_t kReload = 999;
    struct Probe {
        std::uint64_t ticks;  // after the start
        std::uint32_t current;
        bool count;
    };
    const Probe probes[] = {
        {0, 0, false},  // cleared: the first tick loads the reload value
        {1, kReload, false},    {500, 500, false},
        {999, 1, false},        {1000, 0, true},  // from 1 to 0: a wrap
        {1001, kReload, false},  // reloaded on the next tick; the flag went with the read above
        {3000, 0, true},         // two more wraps, one flag
        {3251, 749, false},
    };
    struct Source {
        const char* name;
        std::uint32_t control;
        std::uint64_t cycles_per_tick;
    };
    const Source sources[] = {
        {"processor clock, 16 MHz", kEnable | kProcessorClock, 1},
        {"PIOSC / 4, 4 MHz", kEnable, 4},
    };
    constexpr std::uint64_t kStart = 4'000;  // on a tick of the quarter oscillator
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        sim::Board board;
        advance_to(board, kStart);
        start(board, kReload, s.control);
        for (const Probe& p : probes) {
            SCOPED_TRACE(p.ticks);
            advance_to(board, kStart + p.ticks * s.cycles_per_tick);
            EXPECT_EQ(board.bus.read(kStcurrent), p.current);
            EXPECT_EQ((board.bus.read(kStctrl) & kCount) != 0, p.count);
        }
        EXPECT_EQ(board.systick.wraps(), 3u);
        EXPECT_FALSE(board.nvic.systick_pending()) << "INTEN clear";
    }
}

// Register writes on a running counter (processor clock, started at cycle 0): at each step's cycle
// the write (if any) goes first, then STCURRENT and STCTRL's COUNT are read.
TEST(SysTickModel, WritesTakeEffectAsTheArchitectureSays) {
    struct Step {
        std::uint64_t cycle;
        std::uint32_t address;  // 0: no write
        std::uint32_t value;
        std::uint32_t current;
        bool count;
    };
    struct Scenario {
        const char* name;
        std::uint32_t reload;
        std::vector<Step> steps;
    };
    const std::uint32_t running = kEnable | kProcessorClock;
    const Scenario scenarios[] = {
        {"a write of STCURRENT clears the counter and COUNT, whatever the value",
         99,
         {{150, kStcurrent, 0x00ABCDEF, 0, false},  // COUNT set at 100, never read
          {151, 0, 0, 99, false},
          {250, 0, 0, 0, true}}},
        {"reload 0: the counter stays at 0 and never wraps, until a reload value comes",
         0,
         {{1000, 0, 0, 0, false},
          {1000, kStreload, 9, 0, false},
          {1001, 0, 0, 9, false},
          {1010, 0, 0, 0, true}}},
        {"a new reload value takes effect at the next reload",
         999,
         {{500, kStreload, 99, 500, false},
          {1000, 0, 0, 0, true},
          {1001, 0, 0, 99, false},
          {1100, 0, 0, 0, true}}},
        {"clearing ENABLE holds the count, setting it goes on from there",
         999,
         {{300, kStctrl, kProcessorClock, 700, false},
          {5000, 0, 0, 700, false},
          {5000, kStctrl, running, 700, false},
          {5699, 0, 0, 1, false},
          {5700, 0, 0, 0, true}}},
        {"a write of STCTRL leaves COUNT alone", 9, {{10, kStctrl, running, 0, true}}},
        {"the counter and the reload value are 24 bits",
         0xFFFFFFFF,
         {{1, 0, 0, 0x00FFFFFF, false}, {0x01000000, 0, 0, 0, true}}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        sim::Board board;
        start(board, s.reload, running);
        for (const Step& step : s.steps) {
            SCOPED_TRACE(step.cycle);
            advance_to(board, step.cycle);
            if (step.address != 0) {
                board.bus.write(step.address, step.value);
            }
            EXPECT_EQ(board.bus.read(kStcurrent), step.current);
            EXPECT_EQ((board.bus.read(kStctrl) & kCount) != 0, step.count);
        }
        EXPECT_FALSE(board.nvic.systick_pending()) << "INTEN clear";
    }
}

// With INTEN set the exception pends at the cycle the counter reaches 0, never before, at either
// clock; entering its handler clears it. A write of STCURRENT pends nothing.
TEST(SysTickModel, PendsTheExceptionAtTheCycleOfEachWrap) {
    constexpr std::uint32_t kReload = 15'999;  // 1 ms at 16 MHz
    for (const std::uint64_t per_tick : {1u, 4u}) {
        SCOPED_TRACE(per_tick);
        sim::Board board;
        start(board, kReload, kEnable | kInten | (per_tick == 1 ? kProcessorClock : 0));
        for (std::uint64_t wrap = 1; wrap <= 3; ++wrap) {
            const std::uint64_t due = wrap * (kReload + 1) * per_tick;
            advance_to(board, due - 1);
            EXPECT_FALSE(board.nvic.systick_pending()) << "wrap " << wrap << ", a cycle early";
            advance_to(board, due);
            EXPECT_TRUE(board.nvic.systick_pending()) << "wrap " << wrap;
            EXPECT_EQ(board.nvic.deliverable(), sim::Nvic::kSysTickPosition);
            board.nvic.enter(sim::Nvic::kSysTickPosition);
            board.nvic.leave();
            EXPECT_FALSE(board.nvic.systick_pending());
        }
        board.bus.write(kStcurrent, 0);
        advance_to(board, board.clock.now() + per_tick);
        EXPECT_FALSE(board.nvic.systick_pending()) << "after a write of STCURRENT";
        EXPECT_EQ(board.nvic.systick_deliveries(), 3u);
    }
}

}  // namespace systick_model_test
