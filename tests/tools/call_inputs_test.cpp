// What `call` takes besides operations on its command line, in both runners, run as the real
// programs: a script of operations from a file or standard input, bytes for UART0's receive line
// (--uart-in), and the refusal of ISR_UART0 while its interrupt is not pending - called then it
// would wait for a byte that only the interrupt promises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"
#include "tests/support/tool_process.hpp"

namespace {

struct Runner {
    const char* tool;
    std::vector<std::string> before;  // the words before the call's own: the image for opterm-emu
};

std::vector<Runner> runners() {
    return {{"opterm-sim", {"call"}}, {"opterm-emu", {"call", emu_test::target_image()}}};
}

std::vector<std::string> words(const Runner& runner, const std::vector<std::string>& args) {
    std::vector<std::string> all = runner.before;
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// The call lines of `out` without their times: "read_memory_fram(0x10) = 0xA5".
std::vector<std::string> calls_of(const std::string& out) {
    std::vector<std::string> calls;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        if (const std::size_t time = line.find("  ("); time != std::string::npos) {
            calls.push_back(line.substr(0, time));
        }
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return calls;
}

TEST(CallInputs, AScriptFromAFileOrStandardInputMakesItsCallsInOrder) {
    const test_support::ScratchFolder dir("call_script");
    const test_support::ScratchFolder captures("call_script_captures");
    const auto script = dir.write("calls.txt",
                                  "# FRAM: write a byte and read it back\n"
                                  "Init_SSI1\n"
                                  "\n"
                                  "write_memory_fram 0x10 0xA5   # the byte\n"
                                  "  read_memory_fram 16\n");
    // The byte written is the byte read: the FRAM keeps what it is given.
    const std::vector<std::string> expected = {"Init_SSI1()", "write_memory_fram(0x10, 0xA5)",
                                               "read_memory_fram(16) = 0xA5"};
    for (const Runner& runner : runners()) {
        SCOPED_TRACE(runner.tool);
        const auto from_file = test_support::run_tool_process(
            runner.tool, words(runner, {"--script", script}), captures.path());
        EXPECT_EQ(from_file.status, 0) << from_file.err;
        EXPECT_EQ(calls_of(from_file.out), expected);
        const auto from_input = test_support::run_tool_process(
            runner.tool, words(runner, {"--script=-"}), captures.path(), script);
        EXPECT_EQ(from_input.status, 0) << from_input.err;
        EXPECT_EQ(calls_of(from_input.out), expected);
    }
}

TEST(CallInputs, UartInFeedsTheReceiveLineWhoseInterruptTakesTheByte) {
    const test_support::ScratchFolder dir("call_uart_in");
    const test_support::ScratchFolder captures("call_uart_in_captures");
    const auto byte = dir.write("byte.txt", "A");
    // One byte at 9600 baud arrives after about 1 ms; the receive time-out interrupt, which
    // Init_UART0 enables, comes 32 bit times (3.3 ms) later and its handler takes the byte.
    for (const Runner& runner : runners()) {
        for (const bool standard_input : {false, true}) {
            SCOPED_TRACE(std::string(runner.tool) + (standard_input ? " from -" : " from a file"));
            const auto outcome = test_support::run_tool_process(
                runner.tool,
                words(runner, {"--uart-in", standard_input ? "-" : byte.string(), "Init_UART0", ",",
                               "delay_ms", "10"}),
                captures.path(), standard_input ? byte : "/dev/null");
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_NE(
                outcome.out.find(
                    "UART0: 1 bytes sent at 9600 baud, 1 received, 1 taken by the firmware\n"),
                std::string::npos)
                << outcome.out;
        }
    }
}

TEST(CallInputs, IsrUart0IsRefusedWhileItsInterruptIsNotPending) {
    const test_support::ScratchFolder dir("call_isr");
    const test_support::ScratchFolder captures("call_isr_captures");
    const auto byte = dir.write("byte.txt", "A");
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> calls_made;
    } cases[] = {
        {"straight after the reset", {"ISR_UART0"}, {}},
        // The interrupt has taken the byte by itself; nothing is pending for a second entry.
        {"after its interrupt took the byte",
         {"--uart-in", byte.string(), "Init_UART0", ",", "delay_ms", "10", ",", "ISR_UART0"},
         {"Init_UART0()", "delay_ms(10)"}},
    };
    for (const Runner& runner : runners()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(runner.tool) + ": " + c.name);
            const auto outcome =
                test_support::run_tool_process(runner.tool, words(runner, c.args), captures.path());
            EXPECT_EQ(outcome.status, 2);
            EXPECT_EQ(calls_of(outcome.out), c.calls_made);
            EXPECT_EQ(outcome.err.rfind(std::string(runner.tool) +
                                            " call: ISR_UART0(): refused: only UART0's receive "
                                            "interrupt enters ISR_UART0, and it is not pending "
                                            "(UARTMIS ",
                                        0),
                      0u)
                << outcome.err;
        }
    }
}

}  // namespace
