// SysTick and cycle counter operations on the board's models: the register values the period
// operations write and read (the reload value is the period less one, 24 bits), the control bits
// each operation sets and leaves, and the cycle counter's readings against the board clock.
#include <cstdint>

#include "hal/cycle_counter.hpp"
#include "hal/systick.hpp"
#include "tests/hal/hal_fixture.hpp"

namespace systick_hal_test {

using hal_test::HalTest;

// Registers and bits from the architecture.
constexpr std::uint32_t kStctrl = 0xE000E010;
constexpr std::uint32_t kStreload = 0xE000E014;
constexpr std::uint32_t kEnable = 1u << 0;
constexpr std::uint32_t kInten = 1u << 1;
constexpr std::uint32_t kProcessorClock = 1u << 2;
constexpr std::uint32_t kDemcr = 0xE000EDFC;
constexpr std::uint32_t kTrcena = 1u << 24;
constexpr std::uint32_t kDwtCtrl = 0xE0001000;
constexpr std::uint32_t kCyccntena = 1u << 0;

using SysTickTest = HalTest;

TEST_F(SysTickTest, PeriodIsTheReloadValuePlusOneAndOutOfRangeChangesNothing) {
    struct Case {
        std::uint32_t period;
        std::uint32_t reload;  // STRELOAD afterwards
    };
    const Case cases[] = {
        {16'000, 15'999},
        {1, 0},
        {0x01000000, 0x00FFFFFF},  // the 24-bit counter's longest
        {0, 0x00FFFFFF},           // refused: the reload value stays
        {0x01000001, 0x00FFFFFF},  // refused
        {2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        SysTickPeriodSet(c.period);
        EXPECT_EQ(board.bus.peek(kStreload), c.reload);
        EXPECT_EQ(SysTickPeriodGet(), c.reload + 1);
    }
}

TEST_F(SysTickTest, EachOperationChangesOnlyItsControlBits) {
    struct Step {
        void (*operation)();
        const char* name;
        std::uint32_t control;  // STCTRL's low bits afterwards
    };
    const Step steps[] = {
        {SysTickIntEnable, "SysTickIntEnable", kInten},
        {SysTickEnable, "SysTickEnable", kInten | kProcessorClock | kEnable},
        {SysTickIntDisable, "SysTickIntDisable", kProcessorClock | kEnable},
        {SysTickDisable, "SysTickDisable", kProcessorClock},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.operation();
        EXPECT_EQ(board.systick.read(0) & 0x7u, s.control);
    }
}

// Enabled, the counter counts the processor clock down from the period less one: it loads that on
// the first cycle after the enabling write and reads 1000 - n on the n-th.
TEST_F(SysTickTest, ValueCountsDownFromThePeriod) {
    SysTickPeriodSet(1'000);
    EXPECT_EQ(SysTickValueGet(), 0u) << "not loaded before it runs";
    SysTickEnable();
    EXPECT_TRUE(board.systick.enabled());
    board.clock.advance(250);
    EXPECT_EQ(SysTickValueGet(), 1'000u - (250 + sim::Board::kAccessCycles));
}

using CycleCounterTest = HalTest;

// The counter counts the board clock's cycles: two readings are the cycles between them, the
// second reading's own access time included.
TEST_F(CycleCounterTest, CountsTheCyclesBetweenTwoReadings) {
    CycleCounterEnable();
    EXPECT_EQ(board.bus.peek(kDemcr), kTrcena);
    EXPECT_EQ(board.bus.peek(kDwtCtrl).value_or(0) & kCyccntena, kCyccntena);
    const std::uint32_t start = CycleCounterGet();
    const std::uint64_t at_start = board.clock.now();
    sim::processor_spend(123'456);
    const std::uint32_t end = CycleCounterGet();
    EXPECT_EQ(end - start, board.clock.now() - at_start);
    EXPECT_EQ(end - start, 123'456u + sim::Board::kAccessCycles);
}

}  // namespace systick_hal_test
