// Interrupt-driven reception on the UART model: the blocking character read with its error bits,
// the raw and masked interrupt status, and acknowledging a source.
#include <cstdint>

#include "hal/uart.hpp"
#include "hal/uart_interrupts.hpp"
#include "tests/hal/hal_fixture.hpp"
#include "tests/support/register_offsets.hpp"

namespace {

namespace uart_reg = test_support::uart_reg;

using hal_test::HalTest;
using test_support::sysctl_reg::kRcgcUart;

constexpr std::uint32_t kRtInt = 1u << 6;
constexpr std::uint32_t kFramingError = 1u << 8;
// A byte at 9600 baud has arrived ten bit periods (16 666.7 cycles) after it was sent.
constexpr std::uint64_t kFrameCycles = 16'667;
// 32 bit periods of quiet after the last byte, then the receive time-out.
constexpr std::uint64_t kTimeoutCycles = 53'334;

class UartInterruptsTest : public HalTest {
  protected:
    void SetUp() override {
        open_gate(kRcgcUart, 0);
        UARTConfigSetExpClk(UART0_BASE, 16000000, 9600, uart_reg::k8N1);
    }
};

TEST_F(UartInterruptsTest, CharGetWaitsForTheByteAndReturnsItWithItsErrorBits) {
    const std::uint64_t sent = board.clock.now();
    const std::uint8_t bytes[] = {0x41};
    board.uart0.send_from_host(bytes);

    EXPECT_EQ(UARTCharGet(UART0_BASE), 0x41);
    EXPECT_GE(board.clock.now(), sent + kFrameCycles);
    EXPECT_LT(board.clock.now(), sent + kFrameCycles + 100);

    // A receiver at twice the sender's rate takes the byte with a framing error (DR bit 8).
    UARTConfigSetExpClk(UART0_BASE, 16000000, 19200, uart_reg::k8N1);
    board.uart0.send_from_host(bytes);
    EXPECT_EQ(static_cast<std::uint32_t>(UARTCharGet(UART0_BASE)), 0x41u | kFramingError);
}

TEST_F(UartInterruptsTest, StatusIsRawOrMaskedAndClearAcknowledges) {
    const std::uint8_t bytes[] = {0x41};
    board.uart0.send_from_host(bytes);
    board.clock.advance(kFrameCycles + kTimeoutCycles + 10);

    EXPECT_EQ(UARTIntStatus(UART0_BASE, false) & kRtInt, kRtInt);
    EXPECT_EQ(UARTIntStatus(UART0_BASE, true), 0u) << "not enabled yet";

    UARTIntEnable(UART0_BASE, UART_INT_RT);
    EXPECT_EQ(UARTIntStatus(UART0_BASE, true), kRtInt);

    UARTIntClear(UART0_BASE, UARTIntStatus(UART0_BASE, true));
    EXPECT_EQ(UARTIntStatus(UART0_BASE, false) & kRtInt, 0u);
    EXPECT_EQ(board.uart0.receive_fifo().size(), 1u) << "acknowledging takes no byte";
}

TEST_F(UartInterruptsTest, IntEnableAddsSourcesToTheOnesAlreadyEnabled) {
    UARTIntEnable(UART0_BASE, UART_INT_RX);
    UARTIntEnable(UART0_BASE, UART_INT_RT);
    EXPECT_EQ(board.uart0.read(uart_reg::kIm), (1u << 4) | (1u << 6));
}

}  // namespace
