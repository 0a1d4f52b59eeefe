// `opterm-sim run --uart-in FILE|-`: the option, the bytes read unchanged from a file or standard
// input, the refusal of a file that cannot be read, and the bytes reaching UART0 during the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"
#include "tools/lib/cli/run_options.hpp"
#include "tools/lib/cli/uart_input.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

namespace fs = std::filesystem;

class UartIn : public ::testing::Test {
  protected:
    test_support::ScratchFolder dir{"uart_in"};
};

TEST_F(UartIn, OptionTakesAFileOrStandardInput) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
        std::string source;
    };
    const Case cases[] = {
        {{"--uart-in", "keys.bin"}, true, "keys.bin"},
        {{"--uart-in", "-"}, true, "-"},
        {{"--uart-in"}, false, ""},
        {{"--uart-in", ""}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(no value)");
        std::string error;
        const auto options = cli::parse_run(c.args, error);
        ASSERT_EQ(options.has_value(), c.accepted) << error;
        if (c.accepted) {
            EXPECT_EQ(options->uart_in, c.source);
        } else {
            EXPECT_NE(error.find("--uart-in"), std::string::npos) << error;
        }
    }
    std::string error;
    EXPECT_FALSE(cli::parse_run({}, error)->uart_in) << "no bytes unless asked";
}

TEST_F(UartIn, BytesAreReadUnchangedFromAFileOrStandardInput) {
    const std::string bytes(
        "A\r\n\0\xFF\x1A"
        "B",
        7);
    const fs::path file = dir.write("bytes.bin", bytes);
    const std::vector<std::uint8_t> expected = {0x41, 0x0D, 0x0A, 0x00, 0xFF, 0x1A, 0x42};

    std::istringstream unused;
    std::string error;
    const auto from_file = cli::read_uart_input(file.string(), unused, error);
    ASSERT_TRUE(from_file) << error;
    EXPECT_EQ(*from_file, expected);

    std::istringstream standard_input(bytes);
    const auto from_stdin = cli::read_uart_input("-", standard_input, error);
    ASSERT_TRUE(from_stdin) << error;
    EXPECT_EQ(*from_stdin, expected);
}

TEST_F(UartIn, AFileThatCannotBeReadIsRefusedBeforeAnythingRuns) {
    const fs::path missing = dir / "missing.bin";
    const fs::path png = dir / "panel.png";
    std::ostringstream out, err;
    const int status = cli::run_main(
        {"run", "--seconds", "0.01", "--png", png.string(), "--uart-in", missing.string()}, out,
        err);
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.str().find(missing.string()), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(png)) << "nothing may run";
}

// The start-up switches UART0 on within microseconds; the bytes then arrive one per 1.04 ms and,
// with nothing in the main loop reading them, wait in the receive FIFO.
TEST_F(UartIn, TheBytesReachUart0DuringTheRun) {
    const fs::path input = dir.write("keys.txt", "hello");
    const fs::path png = dir / "panel.png";
    std::ostringstream out, err;
    const int status = cli::run_main(
        {"run", "--seconds", "0.01", "--png", png.string(), "--uart-in", input.string()}, out, err);
    ASSERT_EQ(status, 0) << err.str();
    EXPECT_NE(out.str().find("UART0: 5 bytes sent at 9600 baud, 5 arrived, 5 received, 0 taken"),
              std::string::npos)
        << out.str();
}

}  // namespace
