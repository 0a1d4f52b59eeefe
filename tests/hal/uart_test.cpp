// UART and console set-up, observed in the board's UART0 model and, for the order of the
// programming steps, in a recording register file mapped in its place.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "hal/sysctl.hpp"
#include "hal/uart.hpp"
#include "hal/uartstdio.hpp"
#include "tests/hal/hal_fixture.hpp"
#include "tests/support/register_offsets.hpp"

namespace {

namespace uart_reg = test_support::uart_reg;

using hal_test::HalTest;
using hal_test::RecordingRegisters;
using test_support::sysctl_reg::kRcgcUart;

constexpr std::uint32_t kUartEnable = 1u << 0;
constexpr std::uint32_t kHighSpeed = 1u << 5;
constexpr std::uint32_t kRunning = 0x301;       // UARTEN, TXE, RXE
constexpr std::uint32_t kEightBitsFifo = 0x70;  // WLEN 8 bits, FEN; one stop bit, no parity

class UartTest : public HalTest {
  protected:
    void SetUp() override { open_gate(kRcgcUart, 0); }

    // Puts a recording register file where UART0 is, for checks of the programming order.
    RecordingRegisters& record_uart0() {
        board.bus.map(UART0_BASE, 0x1000, recorder_, "UART0 recorder");
        return recorder_;
    }

  private:
    RecordingRegisters recorder_;
};

TEST_F(UartTest, ClockSourceSelectsThePrecisionOscillator) {
    UARTClockSourceSet(UART0_BASE, UART_CLOCK_PIOSC);
    EXPECT_EQ(board.uart0.read(uart_reg::kCc), 5u);
    UARTClockSourceSet(UART0_BASE, UART_CLOCK_SYSTEM);
    EXPECT_EQ(board.uart0.read(uart_reg::kCc), 0u);
}

// Divisor = clock / (16 x baud); IBRD its integer part, FBRD its fraction x 64 rounded.
TEST_F(UartTest, BaudRateDivisor) {
    struct Case {
        std::uint32_t clock_hz;
        std::uint32_t baud;
        std::uint32_t ibrd;
        std::uint32_t fbrd;
    };
    const Case cases[] = {
        {16000000, 9600, 104, 11}, {16000000, 19200, 52, 5},  {16000000, 38400, 26, 3},
        {16000000, 57600, 17, 23}, {16000000, 115200, 8, 44}, {50000000, 115200, 27, 8},
        {16000000, 100050, 10, 0},  // 9.99500: the rounded fraction carries into the integer part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock_hz << " Hz, " << c.baud << " baud");
        UARTConfigSetExpClk(UART0_BASE, c.clock_hz, c.baud, uart_reg::k8N1);
        EXPECT_EQ(board.uart0.read(uart_reg::kIbrd), c.ibrd);
        EXPECT_EQ(board.uart0.read(uart_reg::kFbrd), c.fbrd);
    }
}

TEST_F(UartTest, ConfigSetsLineFormatFifosAndEnables) {
    board.uart0.write(uart_reg::kCtl,
                      kHighSpeed);  // left over: 8x oversampling would double the baud rate
    UARTConfigSetExpClk(UART0_BASE, 16000000, 9600, uart_reg::k8N1);
    EXPECT_EQ(board.uart0.read(uart_reg::kLcrh), kEightBitsFifo);
    EXPECT_EQ(board.uart0.read(uart_reg::kCtl), kRunning);
}

// The data sheet's order: stop the UART (after the character in flight), program the divisor, then
// LCRH (which latches the divisor), then enable.
TEST_F(UartTest, ConfigProgramsTheLineOnlyWhileDisabled) {
    RecordingRegisters& uart = record_uart0();
    uart.preset(uart_reg::kCtl, kRunning);
    uart.preset(uart_reg::kLcrh, kEightBitsFifo);
    uart.script_reads(uart_reg::kFr, {uart_reg::kBusy, uart_reg::kBusy, uart_reg::kBusy, 0});

    UARTConfigSetExpClk(UART0_BASE, 16000000, 9600, uart_reg::k8N1);

    const auto& log = uart.log;
    auto index_of = [&](auto predicate) {
        return std::find_if(log.begin(), log.end(), predicate) - log.begin();
    };
    auto last_index_of = [&](auto predicate) {
        return log.rend() - std::find_if(log.rbegin(), log.rend(), predicate) - 1;
    };
    const auto disabled = index_of([](const auto& a) {
        return a.write && a.offset == uart_reg::kCtl && (a.value & kUartEnable) == 0;
    });
    const auto ibrd =
        index_of([](const auto& a) { return a.write && a.offset == uart_reg::kIbrd; });
    const auto fbrd =
        index_of([](const auto& a) { return a.write && a.offset == uart_reg::kFbrd; });
    const auto last_fr_read =
        last_index_of([](const auto& a) { return !a.write && a.offset == uart_reg::kFr; });
    const auto last_lcrh =
        last_index_of([](const auto& a) { return a.write && a.offset == uart_reg::kLcrh; });
    const auto enabled = last_index_of([](const auto& a) {
        return a.write && a.offset == uart_reg::kCtl && (a.value & kUartEnable) != 0;
    });
    const auto fr_reads = std::count_if(log.begin(), log.end(), [](const auto& a) {
        return !a.write && a.offset == uart_reg::kFr;
    });

    ASSERT_LT(disabled, std::ssize(log)) << "the UART was never disabled";
    EXPECT_EQ(fr_reads, 4) << "the wait must last until BUSY clears";
    EXPECT_LT(last_fr_read, disabled) << "disabled before the transmitter finished";
    EXPECT_LT(disabled, ibrd);
    EXPECT_LT(disabled, fbrd);
    EXPECT_LT(ibrd, last_lcrh);
    EXPECT_LT(fbrd, last_lcrh);
    EXPECT_LT(last_lcrh, enabled);
    EXPECT_EQ(enabled, std::ssize(log) - 1) << "the UART must end enabled";
    EXPECT_EQ(uart.word(uart_reg::kCtl), kRunning);
}

// With the transmitter stopped, queued data keeps BUSY set for good: waiting on it would hang.
TEST_F(UartTest, DisableDoesNotWaitOnAStoppedTransmitter) {
    RecordingRegisters& uart = record_uart0();
    uart.preset(uart_reg::kCtl, 0x300);  // TXE and RXE, UART disabled
    uart.script_reads(
        uart_reg::kFr,
        {uart_reg::kBusy, uart_reg::kBusy});  // a wrong wait would end, not hang, and be seen

    UARTDisable(UART0_BASE);

    EXPECT_TRUE(std::none_of(uart.log.begin(), uart.log.end(),
                             [](const auto& a) { return !a.write && a.offset == uart_reg::kFr; }));
    EXPECT_EQ(uart.word(uart_reg::kCtl) & kRunning, 0u);
    EXPECT_EQ(uart.word(uart_reg::kLcrh) & 0x10, 0u)
        << "the transmit FIFO is flushed by clearing FEN";
}

TEST_F(UartTest, RateOutsideTheDivisorRangeLeavesTheUartAlone) {
    struct Case {
        const char* name;
        std::uint32_t clock_hz;
        std::uint32_t baud;
    };
    const Case cases[] = {
        {"baud 0", 16000000, 0},
        {"divisor above 0xFFFF", 16000000, 10},
        {"divisor below 1", 16000000, 2000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRegisters& uart = record_uart0();
        uart.log.clear();
        UARTConfigSetExpClk(UART0_BASE, c.clock_hz, c.baud, uart_reg::k8N1);
        EXPECT_TRUE(uart.log.empty());
    }
}

// The console on UART0 as the start-up sets it up: 9600 baud 8N1 from the 16 MHz PIOSC.
TEST_F(HalTest, ConsoleSetUpPowersUart0AndProgramsTheLine) {
    board.uart0.write(uart_reg::kCc, UART_CLOCK_PIOSC);  // the caller's choice of baud clock stays

    UARTStdioConfig(0, 9600, 16000000);

    EXPECT_TRUE(board.sysctl.clock_enabled(kRcgcUart, 0));
    EXPECT_EQ(board.bus.counters().unclocked, 0u) << "UART0 was used before its gate opened";
    EXPECT_EQ(board.uart0.read(uart_reg::kIbrd), 104u);
    EXPECT_EQ(board.uart0.read(uart_reg::kFbrd), 11u);
    EXPECT_EQ(board.uart0.read(uart_reg::kLcrh), kEightBitsFifo);
    EXPECT_EQ(board.uart0.read(uart_reg::kCtl), kRunning);
    EXPECT_EQ(board.uart0.read(uart_reg::kCc), 5u);
}

TEST_F(HalTest, ConsoleOnAPortWithoutConsoleTouchesNothing) {
    UARTStdioConfig(1, 9600, 16000000);
    EXPECT_EQ(accesses(), 0u);
}

}  // namespace
