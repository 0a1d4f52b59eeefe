#include "firmware/app/board_setup.hpp"

#include <initializer_list>

#include "firmware/base/delays.hpp"
#include "firmware/board/system_clock.hpp"
#include "firmware/display/bus_lines.hpp"
#include "hal/gpio.hpp"
#include "hal/i2c.hpp"
#include "hal/sysctl.hpp"
#include "hal/uart.hpp"
#include "hal/uartstdio.hpp"

namespace {

constexpr std::uint32_t kSettle = 100;  // ms after each step of the display bus set-up

void enable_and_wait(std::uint32_t peripheral) {
    SysCtlPeripheralEnable(peripheral);
    while (!SysCtlPeripheralReady(peripheral)) {
    }
    delay_ms(kSettle);
}

}  // namespace

void display_init() {
    using namespace bus_lines;
    enable_and_wait(SYSCTL_PERIPH_GPIOG);
    enable_and_wait(SYSCTL_PERIPH_GPIOK);
    enable_and_wait(SYSCTL_PERIPH_GPIOA);

    GPIOPinTypeGPIOInput(kResetPort, kSpare);
    delay_ms(kSettle);
    GPIOPinTypeGPIOOutput(kDataPort, kData);
    delay_ms(kSettle);
    for (std::uint8_t line : {kWrite, kRead, kAddressData, kChipSelect}) {
        GPIOPinTypeGPIOOutput(kControlPort, line);
        delay_ms(kSettle);
    }
    // The reset line comes up low as an output: the controller is held in reset from here on.
    GPIOPinTypeGPIOOutput(kResetPort, kReset);
    delay_ms(kSettle);

    set(kResetPort, kReset, kLow);
    set(kDataPort, kData, kLow);
    set(kControlPort, kAllControl, kHigh);
    set(kResetPort, kReset, kHigh);
}

void rtc_init() {
    SysCtlPeripheralEnable(SYSCTL_PERIPH_I2C2);
    SysCtlPeripheralEnable(SYSCTL_PERIPH_GPIOE);
    GPIOPinConfigure(GPIO_PE4_I2C2SCL);
    GPIOPinConfigure(GPIO_PE5_I2C2SDA);
    GPIOPinTypeI2CSCL(GPIO_PORTE_BASE, GPIO_PIN_4);
    GPIOPinTypeI2C(GPIO_PORTE_BASE, GPIO_PIN_5);
    I2CMasterInitExpClk(I2C2_BASE, ui32SysClkFreq, true);
    I2CMasterTimeoutSet(I2C2_BASE, 2);
}

void InitConsole() {
    constexpr std::uint32_t kPioscHz = 16000000;
    constexpr std::uint32_t kBaud = 9600;
    SysCtlPeripheralEnable(SYSCTL_PERIPH_GPIOA);
    GPIOPinConfigure(GPIO_PA0_U0RX);
    GPIOPinConfigure(GPIO_PA1_U0TX);
    SysCtlPeripheralEnable(SYSCTL_PERIPH_UART0);
    UARTClockSourceSet(UART0_BASE, UART_CLOCK_PIOSC);
    GPIOPinTypeUART(GPIO_PORTA_BASE, GPIO_PIN_0 | GPIO_PIN_1);
    UARTStdioConfig(0, kBaud, kPioscHz);
}
