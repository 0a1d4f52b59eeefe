// UART baud clock, line format and enable. The line settings are changed only while the UART is
// disabled, as the data sheet requires.
#include "hal/uart.hpp"

#include "hal/platform.hpp"
#include "hal/regs/access.hpp"
#include "hal/regs/uart.hpp"

namespace {

using namespace hal::reg;

constexpr std::uint32_t kFractionScale = 1u << UART_FRACTION_BITS;
constexpr std::uint32_t kLineFormatBits =
    UART_LCRH_PEN | UART_LCRH_EPS | UART_LCRH_STP2 | UART_LCRH_WLEN.mask() | UART_LCRH_SPS;
constexpr std::uint32_t kLargestDivisor = 0xFFFF * kFractionScale;  // IBRD 0xFFFF needs FBRD 0
constexpr std::uint32_t kRunning = UART_CTL_UARTEN | UART_CTL_TXE | UART_CTL_RXE;

// The baud-rate divisor clock / (16 x baud) in 1/64 steps, rounded to the nearest step as the data
// sheet gives it (fraction x 64 + 0.5, truncated). Rounding twice the value keeps it in integers.
// 0 when the divisor is out of the registers' range (integer part 1..0xFFFF) or baud is 0.
constexpr std::uint32_t scaled_divisor(std::uint32_t uart_clock_hz, std::uint32_t baud) {
    if (baud == 0) {
        return 0;
    }
    const std::uint64_t twice_scaled_clock = 2ull * kFractionScale * uart_clock_hz;
    const std::uint64_t sample_rate = std::uint64_t{UART_OVERSAMPLING} * baud;
    const std::uint64_t scaled = (twice_scaled_clock / sample_rate + 1) / 2;
    if (scaled < kFractionScale || scaled > kLargestDivisor) {
        return 0;
    }
    return static_cast<std::uint32_t>(scaled);
}

static_assert(scaled_divisor(16000000, 9600) == 104 * 64 + 11);
static_assert(scaled_divisor(16000000, 0) == 0);

}  // namespace

void UARTClockSourceSet(std::uint32_t base, std::uint32_t source) {
    modify(base + UART_CC, UART_CC_CS.mask(), UART_CC_CS.put(0, source));
}

// A rate the divisor registers cannot hold (or baud 0) leaves the UART as it was.
void UARTConfigSetExpClk(std::uint32_t base, std::uint32_t uart_clock_hz, std::uint32_t baud,
                         std::uint32_t config) {
    const std::uint32_t divisor = scaled_divisor(uart_clock_hz, baud);
    if (divisor == 0) {
        return;
    }
    UARTDisable(base);
    mmio::write32(base + UART_IBRD, divisor >> UART_FRACTION_BITS);
    mmio::write32(base + UART_FBRD, divisor & (kFractionScale - 1));
    // The LCRH write latches the new divisor; it must follow IBRD and FBRD.
    modify(base + UART_LCRH, kLineFormatBits, config & kLineFormatBits);
    clear_bits(base + UART_CTL, UART_CTL_HSE);  // 16x oversampling
    UARTEnable(base);
}

void UARTEnable(std::uint32_t base) {
    set_bits(base + UART_LCRH, UART_LCRH_FEN);
    set_bits(base + UART_CTL, kRunning);
}

// Lets the transmitter finish what is queued, then flushes the transmit FIFO and stops the UART.
// The wait is made only while the transmitter runs: with it stopped, queued data keeps BUSY set for
// ever.
void UARTDisable(std::uint32_t base) {
    const std::uint32_t ctl = mmio::read32(base + UART_CTL);
    if ((ctl & UART_CTL_UARTEN) != 0 && (ctl & UART_CTL_TXE) != 0) {
        while ((mmio::read32(base + UART_FR) & UART_FR_BUSY) != 0) {
        }
    }
    clear_bits(base + UART_LCRH, UART_LCRH_FEN);
    clear_bits(base + UART_CTL, kRunning);
}
