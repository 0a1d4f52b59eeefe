// Timer operations on the timer model: the configuration word's fields, the load register of the
// half asked for, the enables, and the time-out interrupt bits.
#include <cstdint>

#include "hal/timer.hpp"
#include "tests/hal/hal_fixture.hpp"
#include "tests/support/register_offsets.hpp"

namespace {

namespace timer_reg = test_support::timer_reg;

using hal_test::HalTest;
using test_support::sysctl_reg::kRcgcTimer;

// Offsets and bits from the data sheet.
constexpr std::uint32_t kTaen = 1u << 0;
constexpr std::uint32_t kTben = 1u << 8;
constexpr std::uint32_t kTato = 1u << 0;

class TimerTest : public HalTest {
  protected:
    void SetUp() override {
        open_gate(kRcgcTimer, 0);
        open_gate(kRcgcTimer, 1);
    }
};

TEST_F(TimerTest, PeriodicConfigurationIsOneFullWidthPeriodicTimer) {
    board.timer0.write(timer_reg::kCfg, 0x4);  // left over from a split set-up
    board.timer0.write(timer_reg::kCtl, kTaen | kTben);

    TimerConfigure(TIMER0_BASE, TIMER_CFG_PERIODIC);

    EXPECT_EQ(board.timer0.read(timer_reg::kCfg), 0u) << "32-bit timer";
    EXPECT_EQ(board.timer0.read(timer_reg::kTamr) & 0x3, 0x2u) << "periodic";
    EXPECT_EQ(board.timer0.read(timer_reg::kTamr) & (1u << 4), 0u) << "counting down";
    EXPECT_EQ(board.timer0.read(timer_reg::kTbmr), 0u);
    EXPECT_EQ(board.timer0.read(timer_reg::kCtl) & (kTaen | kTben), 0u)
        << "configured while stopped";
}

TEST_F(TimerTest, LoadGoesToTheRegisterOfTheHalfAskedFor) {
    struct Case {
        const char* name;
        std::uint32_t timer;
        std::uint32_t tailr;
        std::uint32_t tbilr;
    };
    const Case cases[] = {
        {"timer A", TIMER_A, 1'599'999, 0xFFFF},
        {"timer A and B", 0xFFFF, 1'599'999, 1'599'999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.timer1.write(timer_reg::kTbilr, 0xFFFF);
        TimerLoadSet(TIMER1_BASE, c.timer, 1'599'999);
        EXPECT_EQ(board.timer1.read(timer_reg::kTailr), c.tailr);
        EXPECT_EQ(board.timer1.read(timer_reg::kTbilr), c.tbilr);
    }
}

TEST_F(TimerTest, EnableStartsTimerAAndKeepsTheOtherControlBits) {
    constexpr std::uint32_t kStall = 1u << 1;
    TimerConfigure(TIMER0_BASE, TIMER_CFG_PERIODIC);
    board.timer0.write(timer_reg::kCtl, kStall);
    TimerLoadSet(TIMER0_BASE, TIMER_A, 1000);

    TimerEnable(TIMER0_BASE, TIMER_A);

    EXPECT_EQ(board.timer0.read(timer_reg::kCtl), kStall | kTaen);
    EXPECT_TRUE(board.timer0.counting());
    EXPECT_FALSE(board.timer1.counting());
}

TEST_F(TimerTest, TimeOutInterruptIsUnmaskedAndAcknowledged) {
    board.timer0.write(timer_reg::kImr, 1u << 4);  // a match interrupt already unmasked stays
    TimerIntEnable(TIMER0_BASE, TIMER_TIMA_TIMEOUT);
    EXPECT_EQ(board.timer0.read(timer_reg::kImr), (1u << 4) | kTato);

    TimerConfigure(TIMER0_BASE, TIMER_CFG_PERIODIC);
    TimerLoadSet(TIMER0_BASE, TIMER_A, 100);
    TimerEnable(TIMER0_BASE, TIMER_A);
    board.clock.advance(200);
    ASSERT_EQ(board.timer0.read(timer_reg::kRis) & kTato, kTato);

    TimerIntClear(TIMER0_BASE, TIMER_TIMA_TIMEOUT);
    EXPECT_EQ(board.timer0.read(timer_reg::kRis) & kTato, 0u);
}

}  // namespace
