// Our traces in the logic-analyser software people use: sigrok-cli (installed by
// scripts/install-deps) reads a trace of the clock chip's transfers with its VCD input and its own
// I2C decoder, and finds the bytes the firmware's calls moved.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/command_outcome.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

namespace fs = std::filesystem;

// The standard output of `command`, or nullopt when it could not be run or failed.
std::optional<std::string> output_of(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, n);
    }
    if (::pclose(pipe) != 0) {
        return std::nullopt;
    }
    return text;
}

TEST(SigrokDecode, TheI2cDecoderReadsTheClockChipTransfersFromOurTrace) {
    const test_support::ScratchFolder dir("sigrok_decode");
    const fs::path vcd = dir.path() / "i2c.vcd";
    const auto call = test_support::run_command(
        cli::run_main, {"call", "--vcd", vcd.string(), "--trace", "i2c2", "rtc_init", ",",
                        "write_1208", "0x07", "0x10", ",", "read_1208", "0x07"});
    ASSERT_EQ(call.status, 0) << call.err;
    const std::string::size_type result_at = call.out.find("read_1208(0x07) = 0x");
    ASSERT_NE(result_at, std::string::npos) << call.out;
    const std::string read_byte = call.out.substr(result_at + 20, 2);

    // 8 MHz samples (the bus's edges fall on 125 ns steps), long idle stretches compressed.
    const auto decoded =
        output_of("sigrok-cli -I vcd:downsample=125:compress=1000 -i '" + vcd.string() +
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

}  // namespace
