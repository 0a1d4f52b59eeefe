// UART0 reception as the firmware sets it up: the line at 9600 baud 8N1 with only the receive
// time-out interrupt, and the handler, reached through the vector table, taking one character per
// interrupt into rx_data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "firmware/board/peripheral_setup.hpp"
#include "firmware/board/peripheral_state.hpp"
#include "firmware/board/system_clock.hpp"
#include "tests/firmware/interrupt_fixture.hpp"
#include "tests/support/register_offsets.hpp"

namespace {

namespace uart_reg = test_support::uart_reg;

using interrupt_test::InterruptFirmwareTest;

// From the data sheet: UART registers, GPIO registers and UART0's interrupt controller input.

// One character at 9600 baud: ten bits of 1/9600 s. The receive time-out: 32 bits of quiet.
constexpr double kCharacterSeconds = 10.0 / 9600;
constexpr double kTimeoutSeconds = 32.0 / 9600;

class UartReception : public InterruptFirmwareTest {
  protected:
    void SetUp() override {
        mcu_clock_init();
        Init_UART0();
    }

    void host_sends(const std::vector<std::uint8_t>& bytes) { board.uart0.send_from_host(bytes); }

    std::vector<std::uint8_t> waiting_in_fifo() const {
        const std::vector<std::uint16_t> entries = board.uart0.receive_fifo();
        std::vector<std::uint8_t> bytes(entries.size());
        std::transform(entries.begin(), entries.end(), bytes.begin(),
                       [](std::uint16_t entry) { return static_cast<std::uint8_t>(entry & 0xFF); });
        return bytes;
    }
};

TEST_F(UartReception, SetUpGivesA9600Baud8N1LineWithTheReceiveTimeOutInterrupt) {
    EXPECT_EQ(board.uart0.read(uart_reg::kIbrd), 104u);
    EXPECT_EQ(board.uart0.read(uart_reg::kFbrd), 11u);
    EXPECT_EQ(board.uart0.read(uart_reg::kLcrh), 0x70u)
        << "8 data bits, FIFOs on, one stop bit, no parity";
    EXPECT_EQ(board.uart0.read(uart_reg::kCtl), 0x301u) << "UART, transmitter and receiver enabled";
    EXPECT_EQ(board.uart0.read(uart_reg::kIm), 0x40u) << "receive time-out only";
    EXPECT_TRUE(board.nvic.enabled(test_support::kUart0Input));
    EXPECT_FALSE(board.nvic.masked());
    // PA0 and PA1 carry UART0: alternate function 1, digital.
    EXPECT_EQ(board.port_a.afsel() & 0x03, 0x03);
    EXPECT_EQ(board.port_a.den() & 0x03, 0x03);
    EXPECT_EQ(board.port_a.pctl() & 0xFF, 0x11u);
    EXPECT_EQ(board.bus.counters().unclocked, 0u);
}

// The character arrives after its ten bits; the time-out interrupt follows 32 bit periods later.
TEST_F(UartReception, AReceivedCharacterLandsInRxDataAtTheReceiveTimeOut) {
    host_sends({0x41});

    idle_for(kCharacterSeconds + kTimeoutSeconds - 50e-6);
    EXPECT_EQ(rx_data, 0u) << "taken before the line was quiet for 32 bits";
    EXPECT_EQ(waiting_in_fifo(), std::vector<std::uint8_t>{0x41});

    idle_for(100e-6);
    EXPECT_EQ(rx_data, 0x41u);
    EXPECT_TRUE(waiting_in_fifo().empty());
    EXPECT_EQ(board.nvic.deliveries(test_support::kUart0Input), 1u);
    EXPECT_FALSE(board.processor_parked);
}

// One character per interrupt: a second one received before the handler runs stays in the FIFO
// until a later interrupt, which the next character's time-out brings.
TEST_F(UartReception, ASecondCharacterWaitsInTheFifoForALaterInterrupt) {
    host_sends({0x41, 0x42});
    idle_for(0.01);
    EXPECT_EQ(rx_data, 0x41u);
    EXPECT_EQ(waiting_in_fifo(), std::vector<std::uint8_t>{0x42});
    EXPECT_EQ(board.nvic.deliveries(test_support::kUart0Input), 1u);

    host_sends({0x43});
    idle_for(0.01);
    EXPECT_EQ(rx_data, 0x42u);
    EXPECT_EQ(waiting_in_fifo(), std::vector<std::uint8_t>{0x43});
    EXPECT_EQ(board.nvic.deliveries(test_support::kUart0Input), 2u);
}

// The error bits that come with a character are dropped when it is stored as a byte.
TEST_F(UartReception, ACharacterWithAFramingErrorIsStoredAsItsDataByte) {
    board.uart0.send_from_host(std::vector<std::uint8_t>{0x5A},
                               4800);  // a terminal at the wrong rate
    idle_for(0.02);
    EXPECT_EQ(board.uart0.receive_counts().framing_errors, 1u);
    EXPECT_EQ(rx_data, 0x5Au);
}

}  // namespace
