// The two periodic timers as the firmware sets them up, and their handlers reached through the
// firmware's vector table: PD1 changes level every 5 ms, PH4 every 100 ms, in simulated time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "firmware/board/peripheral_setup.hpp"
#include "firmware/board/system_clock.hpp"
#include "hal/gpio.hpp"
#include "hal/sysctl.hpp"
#include "tests/firmware/interrupt_fixture.hpp"
#include "tests/support/register_offsets.hpp"

namespace {

namespace timer_reg = test_support::timer_reg;

using interrupt_test::InterruptFirmwareTest;
using interrupt_test::PinRecorder;

// From the data sheet: timer registers, and the interrupt controller inputs of timers 0A and 1A.

// Periods at 16 MHz: 5 ms and 100 ms.
constexpr std::uint64_t kTimer0Period = 80'000;
constexpr std::uint64_t kTimer1Period = 1'600'000;

class TimerInterrupts : public InterruptFirmwareTest {
  protected:
    // PD1 and PH4 as outputs, the port set-up that the serial memories' set-up otherwise gives
    // them.
    void make_timer_pins_outputs() {
        SysCtlPeripheralEnable(SYSCTL_PERIPH_GPIOD);
        SysCtlPeripheralEnable(SYSCTL_PERIPH_GPIOH);
        GPIOPinTypeGPIOOutput(GPIO_PORTD_BASE, GPIO_PIN_1);
        GPIOPinTypeGPIOOutput(GPIO_PORTH_BASE, GPIO_PIN_4);
    }

    // Checks that `changes` alternate, starting high, the k-th (from 1) lying `slack` cycles or
    // less after start + k x period.
    static void expect_square_wave(const std::vector<PinRecorder::Change>& changes,
                                   std::uint64_t start, std::uint64_t period, std::uint64_t slack,
                                   std::size_t count) {
        ASSERT_EQ(changes.size(), count);
        for (std::size_t i = 0; i < changes.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "change " << i + 1);
            EXPECT_EQ(changes[i].high, i % 2 == 0) << "the levels must alternate, high first";
            const std::uint64_t due = start + (i + 1) * period;
            EXPECT_GE(changes[i].cycle, due);
            EXPECT_LE(changes[i].cycle, due + slack);
        }
    }
};

TEST_F(TimerInterrupts, SetUpLoadsThePeriodAndEnablesTheTimeOutInterrupt) {
    struct Case {
        const char* name;
        void (*init)();
        sim::Timer& timer;
        std::uint32_t load;
        unsigned input;
    };
    const Case cases[] = {
        {"timer 0, 5 ms", Init_Timer0, board.timer0, 79'999, test_support::kTimer0AInput},
        {"timer 1, 100 ms", Init_Timer1, board.timer1, 1'599'999, test_support::kTimer1AInput},
    };
    mcu_clock_init();
    make_timer_pins_outputs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.init();
        EXPECT_EQ(c.timer.read(timer_reg::kTailr), c.load);
        EXPECT_EQ(c.timer.read(timer_reg::kCfg), 0u) << "one 32-bit timer";
        EXPECT_EQ(c.timer.read(timer_reg::kTamr) & 0x3, 0x2u) << "periodic";
        EXPECT_EQ(c.timer.read(timer_reg::kImr), 0x1u) << "time-out interrupt only";
        EXPECT_EQ(c.timer.read(timer_reg::kCtl) & 0x1, 0x1u);
        EXPECT_TRUE(c.timer.counting());
        EXPECT_TRUE(board.nvic.enabled(c.input));
        EXPECT_FALSE(board.nvic.masked());
    }
    EXPECT_EQ(board.bus.counters().unclocked, 0u) << "a timer touched before its clock was on";
}

TEST_F(TimerInterrupts, Timer0TogglesPd1Every5ms) {
    mcu_clock_init();
    make_timer_pins_outputs();
    PinRecorder pins(board);
    const std::size_t pd1 = pins.watch(board.port_d, GPIO_PIN_1);
    Init_Timer0();
    const std::uint64_t started = board.clock.now();  // TimerEnable is the set-up's last access

    idle_for(0.0502);

    // The handler drives the pin after its acknowledge: a few tens of cycles after the time-out.
    const auto& changes = pins.changes(pd1);
    expect_square_wave(changes, started, kTimer0Period, 64, 10);
    for (std::size_t i = 1; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].cycle - changes[i - 1].cycle, kTimer0Period);
    }
    EXPECT_EQ(board.nvic.deliveries(test_support::kTimer0AInput), 10u);
    EXPECT_FALSE(board.processor_parked);
}

TEST_F(TimerInterrupts, Timer1TogglesPh4Every100ms) {
    mcu_clock_init();
    make_timer_pins_outputs();
    PinRecorder pins(board);
    const std::size_t ph4 = pins.watch(board.port_h, GPIO_PIN_4);
    Init_Timer1();
    const std::uint64_t started = board.clock.now();

    idle_for(0.401);

    // Driving the pin high comes after a 10 us wait inside the handler.
    expect_square_wave(pins.changes(ph4), started, kTimer1Period, 320, 4);
    EXPECT_FALSE(board.processor_parked);
}

// Each handler keeps its own toggle state: with both timers running, both lines still alternate on
// their own periods. (A state shared by the two handlers would make PH4 skip changes.)
TEST_F(TimerInterrupts, BothTimersTogetherKeepTheirOwnSquareWaves) {
    mcu_clock_init();
    make_timer_pins_outputs();
    PinRecorder pins(board);
    const std::size_t pd1 = pins.watch(board.port_d, GPIO_PIN_1);
    const std::size_t ph4 = pins.watch(board.port_h, GPIO_PIN_4);
    Init_Timer0();
    const std::uint64_t timer0_started = board.clock.now();
    Init_Timer1();
    const std::uint64_t timer1_started = board.clock.now();

    idle_for(1.01);

    // A handler may wait for the other one to return (timer 1's holds 20 us of waits).
    const std::uint64_t slack = 480;
    {
        SCOPED_TRACE("PD1");
        expect_square_wave(pins.changes(pd1), timer0_started, kTimer0Period, slack,
                           (board.clock.now() - timer0_started) / kTimer0Period);
    }
    {
        SCOPED_TRACE("PH4");
        expect_square_wave(pins.changes(ph4), timer1_started, kTimer1Period, slack,
                           (board.clock.now() - timer1_started) / kTimer1Period);
    }
}

}  // namespace
