// Our traces in the logic-analyser software people use: sigrok-cli (installed by
// scripts/install-deps) reads our traces with its VCD input and its own decoders, and finds the
// bytes the firmware's calls moved: the clock chip's transfers with the I2C decoder, a fill on the
// display bus with the parallel decoder (run with tools/sigrok on PYTHONPATH, which keeps Debian's
// libsigrokdecode from aborting at its end), and each trace whole from its first byte (the UART's
// line idle before it) to its last transfer (closed by the trace's final time stamp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/shell_output.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

namespace fs = std::filesystem;

// The lines sigrok-cli prints for `decoder` (its options and annotations) on the trace at `vcd`,
// read at one sample per `downsample` nanoseconds; nullopt when it did not run.
std::optional<std::vector<std::string>> sigrok_lines(const fs::path& vcd, int downsample,
                                                     const std::string& decoder) {
    const auto decoded =
        test_support::shell_output("sigrok-cli -I vcd:downsample=" + std::to_string(downsample) +
                                   ":compress=1000 -i '" + vcd.string() + "' " + decoder + " 2>&1");
    if (!decoded) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::istringstream in(*decoded);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Each trace read whole: its first decoded line (the first byte the bus carried) and its last (the
// last transfer, which a reader keeps only when a time stamp follows its last level change).
// `ABC` sent to UART0 from time 0, the FRAM's read-back of a byte written (READ 0x03 with a
// two-byte address; the byte comes back on MISO), the clock chip's read ending in a STOP.
TEST(SigrokDecode, EachTraceDecodesFromItsFirstByteToItsLastTransfer) {
    const test_support::ScratchFolder dir("sigrok_decode");
    const fs::path uart_in = dir.write("abc.txt", "ABC");
    const fs::path png = dir.path() / "panel.png";
    struct Case {
        const char* name;
        std::vector<std::string> command;
        int downsample;
        std::string decoder;
        const char* first;  // a pattern for the first decoded line, or nullptr
        const char* last;   // and for the last
    };
    const Case cases[] = {
        {"the UART's first byte, from the run's start",
         {"run", "--seconds", "0.01", "--uart-in", uart_in.string(), "--png", png.string(),
          "--trace", "uart0"},
         1000,
         "-P uart:rx=PA0_UART0_RX:baudrate=9600 -A uart=rx-data",
         "uart-1: 41",
         "uart-1: 43"},
        {"the FRAM's read-back sent, at the end of a call",
         {"call", "--trace", "ssi1", "Init_SSI1", ",", "write_memory_fram", "0x123", "0xA5", ",",
          "read_memory_fram", "0x123"},
         31,
         "-P spi:clk=PD0_SSI1_CLK:mosi=PD3_SSI1_TX:miso=PD2_SSI1_RX:cs=PD1_CS_FRAM "
         "-A spi=mosi-transfer",
         nullptr,
         "spi-1: 03 01 23( [0-9A-F]{2})+"},
        {"the FRAM's read-back received, at the end of a call",
         {"call", "--trace", "ssi1", "Init_SSI1", ",", "write_memory_fram", "0x123", "0xA5", ",",
          "read_memory_fram", "0x123"},
         31,
         "-P spi:clk=PD0_SSI1_CLK:mosi=PD3_SSI1_TX:miso=PD2_SSI1_RX:cs=PD1_CS_FRAM "
         "-A spi=miso-transfer",
         nullptr,
         "spi-1: ([0-9A-F]{2} ){3}A5"},
        {"the clock chip's STOP, at the end of a call",
         {"call", "--trace", "i2c2", "rtc_init", ",", "read_1208", "0x07"},
         125,
         "-P i2c:scl=PE4_I2C2_SCL:sda=PE5_I2C2_SDA -A i2c=start:stop:address-write",
         "i2c-1: Start",
         "i2c-1: Stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path vcd = dir.path() / "trace.vcd";
        std::vector<std::string> args = c.command;
        args.insert(args.begin() + 1, {"--vcd", vcd.string()});
        const auto outcome = test_support::run_command(opterm_sim::run_main, args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const auto lines = sigrok_lines(vcd, c.downsample, c.decoder);
        ASSERT_TRUE(lines) << "sigrok-cli did not run: scripts/install-deps installs it";
        ASSERT_FALSE(lines->empty());
        std::string all;
        for (const std::string& line : *lines) {
            all += line + "\n";
        }
        if (c.first != nullptr) {
            EXPECT_TRUE(std::regex_match(lines->front(), std::regex(c.first))) << all;
        }
        EXPECT_TRUE(std::regex_match(lines->back(), std::regex(c.last))) << all;
    }
}

TEST(SigrokDecode, TheI2cDecoderReadsTheClockChipTransfersFromOurTrace) {
    const test_support::ScratchFolder dir("sigrok_decode");
    const fs::path vcd = dir.path() / "i2c.vcd";
    const auto call = test_support::run_command(
        opterm_sim::run_main, {"call", "--vcd", vcd.string(), "--trace", "i2c2", "rtc_init", ",",
                               "write_1208", "0x07", "0x10", ",", "read_1208", "0x07"});
    ASSERT_EQ(call.status, 0) << call.err;
    const std::string::size_type result_at = call.out.find("read_1208(0x07) = 0x");
    ASSERT_NE(result_at, std::string::npos) << call.out;
    const std::string read_byte = call.out.substr(result_at + 20, 2);

    // 8 MHz samples (the bus's edges fall on 125 ns steps), long idle stretches compressed.
    const auto decoded = test_support::shell_output(
        "sigrok-cli -I vcd:downsample=125:compress=1000 -i '" + vcd.string() +
        "' -P i2c:scl=PE4_I2C2_SCL:sda=PE5_I2C2_SDA "
        "-A i2c=address-read:address-write:data-read:data-write 2>&1");
    ASSERT_TRUE(decoded) << "sigrok-cli did not run: scripts/install-deps installs it";
    const std::string expected =
        "i2c-1: Address write: 6F\ni2c-1: Data write: 07\ni2c-1: Data write: 10\n"
        "i2c-1: Address write: 6F\ni2c-1: Data write: 07\ni2c-1: Address read: 6F\n"
        "i2c-1: Data read: " +
        read_byte + "\n";
    // The address and data lines, without the decoder's Read/Write lines between them.
    std::istringstream lines(*decoded);
    std::string bytes;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Address") != std::string::npos || line.find("Data") != std::string::npos) {
            bytes += line + "\n";
        }
    }
    EXPECT_NE(bytes.find(expected), std::string::npos) << *decoded;
}

// The display bus as the controller latches it: one byte per rising edge of the write strobe
// (PK0) from the data lines PG0..PG7. A fill of 2 x 2 pixels in palette colour 2 (blue) at x 10,
// y 20 sends, per row, the row's frame address in three bytes (low first; 240 pixels of three bytes
// a row) and then each pixel as blue, green, red. The write_address after it gives the fill's last
// byte a following edge: the decoder shows a byte when the next one begins.
TEST(SigrokDecode, TheParallelDecoderReadsTheAddressAndPixelBytesOfAFillFromOurTrace) {
    const test_support::ScratchFolder dir("sigrok_decode");
    const fs::path vcd = dir.path() / "display.vcd";
    const auto call = test_support::run_command(
        opterm_sim::run_main,
        {"call", "--vcd", vcd.string(), "--trace", "display", "display_init", ",",
         "TFT_IMAGE_WRITE", "10", "20", "2", "2", "2", ",", "write_address", "0"});
    ASSERT_EQ(call.status, 0) << call.err;

    const auto decoded = test_support::shell_output(
        "PYTHONPATH='" OPTERM_SOURCE_DIR
        "/tools/sigrok' sigrok-cli "
        "-I vcd:downsample=62:compress=1000 -i '" +
        vcd.string() +
        "' -P parallel:clk=PK0:d0=PG0:d1=PG1:d2=PG2:d3=PG3:d4=PG4:d5=PG5:d6=PG6:d7=PG7 2>&1");
    ASSERT_TRUE(decoded) << "sigrok-cli did not run to its end: scripts/install-deps installs it";
    std::vector<unsigned> bytes;
    std::istringstream lines(*decoded);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("parallel-1: ", 0) == 0) {
            bytes.push_back(static_cast<unsigned>(std::stoul(line.substr(12), nullptr, 16)));
        }
    }
    std::vector<unsigned> expected;
    for (unsigned y = 20; y < 22; ++y) {
        const unsigned address = (y * 240 + 10) * 3;
        expected.insert(expected.end(), {address & 0xFF, (address >> 8) & 0xFF, address >> 16});
        for (int pixel = 0; pixel < 2; ++pixel) {
            expected.insert(expected.end(), {0xFF, 0x00, 0x00});
        }
    }
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), expected.begin(), expected.end()),
              bytes.end())
        << *decoded;
}

}  // namespace
