// Timer interrupt handlers: each acknowledges its time-out and toggles its line. Each handler keeps
// a toggle state of its own, so that with both timers running PD1 and PH4 still alternate
// regularly.
#include "firmware/base/delays.hpp"
#include "firmware/board/interrupt_handlers.hpp"
#include "firmware/board/peripheral_state.hpp"
#include "hal/gpio.hpp"
#include "hal/timer.hpp"

namespace {
constexpr std::uint8_t kLow = 0x00;
constexpr std::uint8_t kHigh = 0xFF;
}  // namespace

void ISR_Timer0() {
    TimerIntClear(TIMER0_BASE, TIMER_TIMA_TIMEOUT);
    if (temp_var == 1) {
        temp_var = 0;
        GPIOPinWrite(GPIO_PORTD_BASE, GPIO_PIN_1, kLow);
    } else {
        temp_var = 1;
        GPIOPinWrite(GPIO_PORTD_BASE, GPIO_PIN_1, kHigh);
    }
}

void ISR_Timer1() {
    TimerIntClear(TIMER1_BASE, TIMER_TIMA_TIMEOUT);
    if (temp_var_timer1 == 1) {
        temp_var_timer1 = 0;
        GPIOPinWrite(GPIO_PORTH_BASE, GPIO_PIN_4, kLow);
    } else {
        temp_var_timer1 = 1;
        delay_us(10);
        GPIOPinWrite(GPIO_PORTH_BASE, GPIO_PIN_4, kHigh);
        delay_us(10);
    }
}
