#include "firmware/board/peripheral_setup.hpp"

#include "firmware/base/delays.hpp"
#include "firmware/board/system_clock.hpp"
#include "hal/adc.hpp"
#include "hal/gpio.hpp"
#include "hal/i2c.hpp"
#include "hal/interrupts.hpp"
#include "hal/sysctl.hpp"
#include "hal/timer.hpp"
#include "hal/uart.hpp"
#include "hal/uart_interrupts.hpp"

namespace {

// PD1 is a 100 Hz square wave: two time-outs, one per level, in each of its periods.
constexpr std::uint32_t kTimer0RateHz = 100;
constexpr std::uint32_t kTimer0Halves = 2;
constexpr std::uint32_t kTimer1RateHz = 10;
constexpr std::uint32_t kConsoleBaud = 9600;
constexpr std::uint32_t kAdcSequencer = 1;
constexpr std::uint32_t kAdcPriority = 0;
constexpr std::uint8_t kI2c0Slave = 0x1F;
constexpr std::uint32_t kI2c0ClockLowTimeout = 2;

// The parts common to both timers: power the module, let it come up, run timer A as one full-width
// periodic timer of `load` + 1 cycles with its time-out interrupt, interrupts on.
void start_periodic_timer(std::uint32_t peripheral, std::uint32_t base, std::uint32_t load,
                          std::uint32_t interrupt) {
    SysCtlPeripheralEnable(peripheral);
    delay_ms(1);
    TimerConfigure(base, TIMER_CFG_PERIODIC);
    TimerLoadSet(base, TIMER_A, load);
    IntEnable(interrupt);
    TimerIntEnable(base, TIMER_TIMA_TIMEOUT);
    IntMasterEnable();
    TimerEnable(base, TIMER_A);
}

}  // namespace

void Init_Timer0() {
    start_periodic_timer(SYSCTL_PERIPH_TIMER0, TIMER0_BASE,
                         SysCtlClockGet() / kTimer0RateHz / kTimer0Halves - 1, INT_TIMER0A);
}

void Init_Timer1() {
    start_periodic_timer(SYSCTL_PERIPH_TIMER1, TIMER1_BASE, SysCtlClockGet() / kTimer1RateHz - 1,
                         INT_TIMER1A);
}

// Steps 0..3 sample inputs 3, 2, 1, 0; the last raises the interrupt flag and ends the sequence.
void Init_ADC() {
    SysCtlPeripheralEnable(SYSCTL_PERIPH_ADC0);
    SysCtlPeripheralEnable(SYSCTL_PERIPH_GPIOE);
    ADCSequenceConfigure(ADC0_BASE, kAdcSequencer, ADC_TRIGGER_PROCESSOR, kAdcPriority);
    ADCSequenceStepConfigure(ADC0_BASE, kAdcSequencer, 0, ADC_CTL_CH3);
    ADCSequenceStepConfigure(ADC0_BASE, kAdcSequencer, 1, ADC_CTL_CH2);
    ADCSequenceStepConfigure(ADC0_BASE, kAdcSequencer, 2, ADC_CTL_CH1);
    ADCSequenceStepConfigure(ADC0_BASE, kAdcSequencer, 3, ADC_CTL_IE | ADC_CTL_END);  // input 0
    ADCSequenceEnable(ADC0_BASE, kAdcSequencer);
}

void Init_UART0() {
    SysCtlPeripheralEnable(SYSCTL_PERIPH_UART0);
    SysCtlPeripheralEnable(SYSCTL_PERIPH_GPIOA);
    GPIOPinConfigure(GPIO_PA0_U0RX);
    GPIOPinConfigure(GPIO_PA1_U0TX);
    GPIOPinTypeUART(GPIO_PORTA_BASE, GPIO_PIN_0 | GPIO_PIN_1);
    IntMasterEnable();
    // 8 data bits; one stop bit and no parity are the zero settings of the line format.
    UARTConfigSetExpClk(UART0_BASE, ui32SysClkFreq, kConsoleBaud, UART_CONFIG_WLEN_8);
    IntEnable(INT_UART0);
    UARTIntEnable(UART0_BASE, UART_INT_RT);
}

void Init_I2C0() {
    SysCtlPeripheralEnable(SYSCTL_PERIPH_I2C0);
    while (!SysCtlPeripheralReady(SYSCTL_PERIPH_I2C0)) {
    }
    SysCtlPeripheralEnable(SYSCTL_PERIPH_GPIOB);
    GPIOPinConfigure(GPIO_PB2_I2C0SCL);
    GPIOPinConfigure(GPIO_PB3_I2C0SDA);
    GPIOPinTypeI2CSCL(GPIO_PORTB_BASE, GPIO_PIN_2);
    GPIOPinTypeI2C(GPIO_PORTB_BASE, GPIO_PIN_3);
    I2CMasterInitExpClk(I2C0_BASE, ui32SysClkFreq, false);
    I2CMasterTimeoutSet(I2C0_BASE, kI2c0ClockLowTimeout);
    I2CMasterSlaveAddrSet(I2C0_BASE, kI2c0Slave, false);
}
