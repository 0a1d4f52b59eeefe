// The buses as a logic analyser sees them: traces of runs and calls read back with the test
// suite's own reader of the dump and decoded from pin levels (I2C, SPI mode 0, UART 8N1), against
// the bytes the chips' data sheets and the firmware's commands fix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/board/board.hpp"
#include "sim/board/board_trace.hpp"
#include "sim/trace/vcd_writer.hpp"
#include "tests/support/command_outcome.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spi_memory_commands.hpp"
#include "tests/support/vcd_reader.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

namespace fs = std::filesystem;
namespace spi = test_support::spi_memory;
using test_support::VcdTrace;

constexpr const char* kScl = "PE4_I2C2_SCL";
constexpr const char* kSda = "PE5_I2C2_SDA";
constexpr const char* kSpiClock = "PD0_SSI1_CLK";
constexpr const char* kSpiOut = "PD3_SSI1_TX";
constexpr const char* kSpiIn = "PD2_SSI1_RX";
constexpr const char* kFramSelect = "PD1_CS_FRAM";
constexpr const char* kFlashSelect = "PH4_CS_FLASH";

// The clock chip answers at 0x6F: 0xDE to write, 0xDF to read.
constexpr const char* kClockWrite = "DE+";
constexpr const char* kClockRead = "DF+";

VcdTrace sim_trace(const std::vector<std::string>& args, const fs::path& vcd) {
    const auto outcome = test_support::run_command(opterm_sim::run_main, args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return test_support::read_vcd(test_support::file_text(vcd));
}

// The transfers between START and STOP, each as its tokens.
std::vector<std::vector<std::string>> transfers(const std::vector<std::string>& tokens) {
    std::vector<std::vector<std::string>> found;
    for (const std::string& token : tokens) {
        if (token == "S") {
            found.emplace_back();
        }
        if (!found.empty()) {
            found.back().push_back(token);
        }
    }
    return found;
}

TEST(BusTraces, AMainLoopPassWritesAndReadsTheClockChipOnI2c2At400Kbits) {
    const test_support::ScratchFolder dir("bus_traces");
    const fs::path vcd = dir.path() / "i2c.vcd";
    const VcdTrace trace =
        sim_trace({"run", "--seconds", "18", "--png", (dir.path() / "p.png").string(), "--vcd",
                   vcd.string(), "--trace", "i2c2", "--trace-from", "17", "--trace-to", "18"},
                  vcd);
    EXPECT_EQ(trace.start, 17'000'000'000u);
    EXPECT_FALSE(trace.has("PG0"));
    ASSERT_TRUE(trace.has(kScl) && trace.has(kSda));

    const auto found = transfers(test_support::decode_i2c(trace, kScl, kSda));
    ASSERT_FALSE(found.empty());
    // Writes: START, the chip's address, a register, a value, STOP. Reads: the register written
    // first, a repeated START, the read address and one byte the master does not acknowledge.
    bool saw_write = false;
    bool saw_seconds_read = false;
    for (const auto& transfer : found) {
        SCOPED_TRACE(::testing::PrintToString(transfer));
        ASSERT_GE(transfer.size(), 4u);
        EXPECT_EQ(transfer[1], kClockWrite);
        EXPECT_EQ(transfer.back(), "P");
        if (transfer.size() == 5) {
            saw_write = true;
            EXPECT_EQ(transfer[3].back(), '+');
        } else {
            ASSERT_EQ(transfer.size(), 7u);
            EXPECT_EQ(transfer[3], "Sr");
            EXPECT_EQ(transfer[4], kClockRead);
            EXPECT_EQ(transfer[5].back(), '-');  // the last byte read: no acknowledge
            if (transfer[2] == "00+") {          // the seconds register, in BCD
                saw_seconds_read = true;
                const int seconds = std::stoi(transfer[5].substr(0, 2), nullptr, 16);
                EXPECT_LE(seconds & 0x0F, 9);
                EXPECT_LE(seconds >> 4, 5);
            }
        }
    }
    EXPECT_TRUE(saw_write);
    EXPECT_TRUE(saw_seconds_read);

    // 400 kbit/s: SCL rises every 2.5 us within a byte.
    std::vector<std::uint64_t> rises;
    for (const auto& change : trace.changes(kScl)) {
        if (change.level && change.time > trace.start) {
            rises.push_back(change.time);
        }
    }
    ASSERT_GE(rises.size(), 3u);
    EXPECT_EQ(rises[2] - rises[1], 2500u);
}

TEST(BusTraces, FramWriteAndReadBackAndAFlashPageProgramWithItsStatusPollsOnSsi1) {
    const test_support::ScratchFolder dir("bus_traces");
    const fs::path vcd = dir.path() / "spi.vcd";
    const auto outcome = test_support::run_command(opterm_sim::run_main, {"call",
                                                                          "--vcd",
                                                                          vcd.string(),
                                                                          "--trace",
                                                                          "ssi1",
                                                                          "Init_SSI1",
                                                                          ",",
                                                                          "write_memory_fram",
                                                                          "0x123",
                                                                          "0xA5",
                                                                          ",",
                                                                          "read_memory_fram",
                                                                          "0x123",
                                                                          ",",
                                                                          "write_memory_winbond",
                                                                          "0x1000",
                                                                          "0x3C",
                                                                          ",",
                                                                          "read_memory_winbond",
                                                                          "0x1000"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const VcdTrace trace = test_support::read_vcd(test_support::file_text(vcd));

    using Bytes = std::vector<std::uint8_t>;
    std::vector<Bytes> fram_sent;
    std::vector<Bytes> fram_received;
    for (const auto& s : test_support::decode_spi(trace, kSpiClock, kSpiOut, kSpiIn, kFramSelect)) {
        if (!s.sent.empty()) {
            fram_sent.push_back(s.sent);
            fram_received.push_back(s.received);
        }
    }
    // Write enable, the write at the 16-bit address, then the read that gets the byte back.
    const auto write_at =
        std::find(fram_sent.begin(), fram_sent.end(), Bytes{spi::kWrite, 0x01, 0x23, 0xA5});
    ASSERT_NE(write_at, fram_sent.end()) << ::testing::PrintToString(fram_sent);
    ASSERT_NE(write_at, fram_sent.begin());
    EXPECT_EQ(*(write_at - 1), Bytes{spi::kWren});
    const auto read_at = std::find_if(write_at, fram_sent.end(), [](const Bytes& sent) {
        return sent.size() == 4 && sent[0] == spi::kRead && sent[1] == 0x01 && sent[2] == 0x23;
    });
    ASSERT_NE(read_at, fram_sent.end()) << ::testing::PrintToString(fram_sent);
    EXPECT_EQ(fram_received[static_cast<std::size_t>(read_at - fram_sent.begin())][3], 0xA5);

    const auto selections =
        test_support::decode_spi(trace, kSpiClock, kSpiOut, kSpiIn, kFlashSelect);
    std::vector<test_support::SpiSelection> flash;
    std::copy_if(selections.begin(), selections.end(), std::back_inserter(flash),
                 [](const auto& s) { return !s.sent.empty(); });
    const auto program = std::find_if(flash.begin(), flash.end(), [](const auto& s) {
        return s.sent == Bytes{spi::kWrite, 0x00, 0x10, 0x00, 0x3C};
    });
    ASSERT_NE(program, flash.end());
    ASSERT_NE(program, flash.begin());
    EXPECT_EQ((program - 1)->sent, Bytes{spi::kWren});
    // Status polls follow (after the write disable): busy while the page is programmed, then not.
    auto poll = std::find_if(program + 1, flash.end(),
                             [](const auto& s) { return s.sent[0] == spi::kRdsr; });
    std::size_t busy_polls = 0;
    for (; poll != flash.end() && poll->sent.size() >= 2 && poll->sent[0] == spi::kRdsr; ++poll) {
        if ((poll->received[1] & spi::kBusy) == 0) {
            break;
        }
        ++busy_polls;
    }
    EXPECT_GE(busy_polls, 1u);
    ASSERT_NE(poll, flash.end());
    EXPECT_EQ(poll->sent[0], spi::kRdsr);
    EXPECT_EQ(poll->received[1] & spi::kBusy, 0);
    const auto read = std::find_if(poll, flash.end(), [](const auto& s) {
        return s.sent.size() == 5 && s.sent[0] == spi::kRead && s.sent[2] == 0x10;
    });
    ASSERT_NE(read, flash.end());
    EXPECT_EQ(read->received[4], 0x3C);
}

TEST(BusTraces, BytesFromUartInAreFramesOnPa0At9600Baud) {
    const test_support::ScratchFolder dir("bus_traces");
    const fs::path vcd = dir.path() / "uart.vcd";
    const fs::path input = dir.path() / "in.bin";
    std::ofstream(input, std::ios::binary) << "Hi\x81";
    const VcdTrace trace =
        sim_trace({"run", "--seconds", "1", "--png", (dir.path() / "p.png").string(), "--vcd",
                   vcd.string(), "--trace", "uart0", "--uart-in", input.string()},
                  vcd);
    EXPECT_EQ(test_support::decode_uart(trace, "PA0_UART0_RX", 9600),
              (std::vector<std::uint8_t>{'H', 'i', 0x81}));
}

// The firmware sends nothing on UART0; a byte written to its data register shows how its
// transmit line carries the frame at the baud rate the divisor gives.
TEST(BusTraces, ABytePutInTheTransmitRegisterIsAFrameOnPa1) {
    const test_support::ScratchFolder dir("bus_traces");
    const fs::path vcd = dir.path() / "tx.vcd";
    sim::Board board;
    std::string error;
    auto writer = sim::VcdWriter::open(vcd.string(), board.clock, sim::kAllWires, {}, &error);
    ASSERT_NE(writer, nullptr) << error;
    {
        const sim::BoardTrace connection(board, *writer, sim::kAllWires);
        board.cpu_write(sim::base::SYSCTL + sim::sysctl_reg::RCGCUART, 1);
        // 16 MHz / (16 x 104.1875) = 9598 baud.
        board.cpu_write(sim::base::UART0 + sim::uart_reg::IBRD, 104);
        board.cpu_write(sim::base::UART0 + sim::uart_reg::FBRD, 11);
        board.cpu_write(sim::base::UART0 + sim::uart_reg::LCRH, 0x60);  // 8 bits, no parity
        board.cpu_write(sim::base::UART0 + sim::uart_reg::CTL, 0x301);
        board.cpu_write(sim::base::UART0 + sim::uart_reg::DR, 'K');
        board.cpu_write(sim::base::UART0 + sim::uart_reg::DR, 0x00);
    }
    ASSERT_TRUE(writer->close(&error)) << error;
    const VcdTrace trace = test_support::read_vcd(test_support::file_text(vcd));
    EXPECT_EQ(test_support::decode_uart(trace, "PA1_UART0_TX", 9598),
              (std::vector<std::uint8_t>{'K', 0x00}));
}

// `screens --vcd` traces the presentation: 17.80 s into the run it fills the panel with the
// screens' grey background, row by row: each row's address cycle (three bytes, low first, PK2 low)
// names the row's first pixel, 720 bytes (240 pixels of three) after the row before, and its 720
// data bytes are the grey 144.
TEST(BusTraces, ScreensTraceTheBackgroundFillOfThePresentation) {
    const test_support::ScratchFolder dir("bus_traces");
    const fs::path vcd = dir.path() / "screens.vcd";
    const VcdTrace trace =
        sim_trace({"screens", "--out", (dir.path() / "pictures").string(), "--vcd", vcd.string(),
                   "--trace", "display", "--trace-from", "17.80", "--trace-to", "17.801"},
                  vcd);
    EXPECT_EQ(trace.start, 17'800'000'000u);
    EXPECT_EQ(trace.end, 17'801'000'000u);

    const auto bytes = test_support::decode_display_bus(trace);
    std::vector<std::size_t> address_cycles;  // where each cycle's first byte lies in `bytes`
    for (std::size_t i = 0; i + 2 < bytes.size(); ++i) {
        if (bytes[i].address && bytes[i + 1].address && bytes[i + 2].address &&
            (i == 0 || !bytes[i - 1].address)) {
            address_cycles.push_back(i);
        }
    }
    ASSERT_GE(address_cycles.size(), 3u);
    std::uint32_t last_row = 0;
    for (std::size_t k = 0; k + 1 < address_cycles.size(); ++k) {
        const std::size_t at = address_cycles[k];
        const std::uint32_t address = bytes[at].value | bytes[at + 1].value << 8 |
                                      static_cast<std::uint32_t>(bytes[at + 2].value) << 16;
        SCOPED_TRACE("address " + std::to_string(address));
        EXPECT_EQ(address % 720, 0u);
        EXPECT_LT(address, 320u * 720u);
        if (k > 0) {
            EXPECT_EQ(address, last_row + 720);
        }
        last_row = address;
        const std::size_t data_bytes = address_cycles[k + 1] - at - 3;
        EXPECT_EQ(data_bytes, 720u);
        for (std::size_t i = at + 3; i < address_cycles[k + 1]; ++i) {
            ASSERT_EQ(bytes[i].value, 144) << "byte " << i - at - 3 << " of the row";
        }
    }
}

}  // namespace
