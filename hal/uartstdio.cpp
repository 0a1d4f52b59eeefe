// The console: for now only its set-up. It powers the UART and programs the line; it has no output
// operations yet and prints nothing. Pin routing and the UART's baud clock source stay the
// caller's.
#include "hal/uartstdio.hpp"

#include "hal/sysctl.hpp"
#include "hal/uart.hpp"

namespace {

struct ConsolePort {
    std::uint32_t peripheral;
    std::uint32_t base;
};

constexpr ConsolePort kPorts[] = {
    {SYSCTL_PERIPH_UART0, UART0_BASE},
};
constexpr std::uint32_t kPortCount = sizeof(kPorts) / sizeof(kPorts[0]);

}  // namespace

// A port this board has no console on is ignored.
void UARTStdioConfig(std::uint32_t port_number, std::uint32_t baud, std::uint32_t source_clock_hz) {
    if (port_number >= kPortCount) {
        return;
    }
    const ConsolePort& port = kPorts[port_number];
    SysCtlPeripheralEnable(port.peripheral);
    while (!SysCtlPeripheralReady(port.peripheral)) {
    }
    // 8 data bits; one stop bit and no parity are the zero settings of the line format.
    UARTConfigSetExpClk(port.base, source_clock_hz, baud, UART_CONFIG_WLEN_8);
}
