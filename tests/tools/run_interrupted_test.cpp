// Ctrl-C, SIGTERM and SIGHUP during a run, sent to the tools as real processes: the run stops at
// its next safe point, the summary is written and marked interrupted, the panel picture and the
// memory image are whole, the bus trace ends on a complete record, the animation has its trailer,
// and the exit status is 130. A process killed by the signal's default action would show none of
// this (and no exit status at all). And a call session stopped that way: the calls after it are not
// made, the outputs are written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/board/board.hpp"
#include "sim/core/stop_request.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/png_picture.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spawned_tool.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/call_monitor/call_parsing.hpp"
#include "tools/lib/call_monitor/call_session.hpp"
#include "tools/lib/command_line/stop_on_signals.hpp"

namespace {

namespace fs = std::filesystem;

struct Interruption {
    const char* tool;
    int signal;
    const char* signal_name;
};

class RunInterrupted : public ::testing::TestWithParam<Interruption> {};

TEST_P(RunInterrupted, StopsWithSummaryPictureWholeTraceAndImage) {
    const Interruption& c = GetParam();
    test_support::ScratchFolder directory{"opterm-interrupted"};
    std::vector<std::string> args{"run"};
    if (std::string(c.tool) == "opterm-emu") {
        ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
        args.push_back(emu_test::target_image());
    }
    const fs::path png = directory / "panel.png";
    const fs::path vcd = directory / "bus.vcd";
    const fs::path fram = directory / "fram.bin";
    const fs::path gif = directory / "panel.gif";
    args.insert(args.end(), {"--seconds", "86400", "--png", png.string(), "--vcd", vcd.string(),
                             "--fram-image", fram.string(), "--gif", gif.string()});
    const fs::path out = directory / "out.txt";
    const fs::path err = directory / "err.txt";

    test_support::SpawnedTool tool(fs::path(OPTERM_BIN_DIR) / c.tool, args, out, err);
    ASSERT_TRUE(tool.started());
    // The trace reaches its file (written beside its name until the run ends) in blocks of
    // 64 KB: once one is there, the run is well under way.
    const auto trace_under_way = [&] {
        for (const auto& entry : fs::directory_iterator(directory.path())) {
            const std::string name = entry.path().filename().string();
            std::error_code ignored;
            if (name.starts_with(".bus.vcd.") && name.ends_with(".new") &&
                fs::file_size(entry.path(), ignored) > 0 && !ignored) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(tool.wait_until(trace_under_way, std::chrono::seconds(120)))
        << test_support::file_text(err);
    tool.signal(c.signal);
    const int status = tool.wait();

    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130) << test_support::file_text(err);
    const std::string text = test_support::file_text(out);
    EXPECT_TRUE(text.starts_with("simulated ")) << text;
    EXPECT_TRUE(
        std::regex_search(text, std::regex("\ninterrupted at [0-9]+\\.[0-9]{3} s simulated \\(" +
                                           std::string(c.signal_name) + "\\)\n")))
        << text;

    const test_support::PngPicture picture = test_support::read_png(png);
    EXPECT_TRUE(picture.ok) << picture.error;
    EXPECT_EQ(picture.width, 240u);
    EXPECT_EQ(picture.height, 320u);

    const std::string trace = test_support::file_text(vcd);
    ASSERT_TRUE(trace.ends_with('\n'));
    const std::size_t last_start = trace.rfind('\n', trace.size() - 2) + 1;
    const std::string last = trace.substr(last_start, trace.size() - 1 - last_start);
    EXPECT_TRUE(std::regex_match(last, std::regex("#[0-9]+|[01][!-~]"))) << "'" << last << "'";

    EXPECT_EQ(fs::file_size(fram), 32u * 1024);
    const std::string animation = test_support::file_text(gif);
    EXPECT_TRUE(animation.starts_with("GIF89a") && animation.ends_with(';'))
        << "an animation with its trailer";
    for (const auto& entry : fs::directory_iterator(directory.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "panel.png" || name == "bus.vcd" || name == "fram.bin" ||
                    name == "panel.gif" || name == "out.txt" || name == "err.txt")
            << "left behind: " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(BothRunners, RunInterrupted,
                         ::testing::Values(Interruption{"opterm-sim", SIGINT, "SIGINT"},
                                           Interruption{"opterm-sim", SIGTERM, "SIGTERM"},
                                           Interruption{"opterm-sim", SIGHUP, "SIGHUP"},
                                           Interruption{"opterm-emu", SIGINT, "SIGINT"},
                                           Interruption{"opterm-emu", SIGTERM, "SIGTERM"},
                                           Interruption{"opterm-emu", SIGHUP, "SIGHUP"}),
                         [](const auto& test) {
                             std::string signal = test.param.signal_name;  // SIGINT: Sigint
                             std::transform(
                                 signal.begin() + 1, signal.end(), signal.begin() + 1,
                                 [](char c) { return static_cast<char>(c - 'A' + 'a'); });
                             return std::string(test.param.tool[7] == 's' ? "Sim" : "Emu") + signal;
                         });

// The presentation of the screens, stopped once the command has its handler in place: no picture
// is written (a partial presentation would pass for a whole one).
TEST(ScreensInterrupted, WriteNoPicturesAndExitWith130) {
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    const std::vector<std::string> runners[] = {
        {"opterm-sim", "screens"}, {"opterm-emu", "screens", emu_test::target_image()}};
    for (const auto& runner : runners) {
        SCOPED_TRACE(runner.front());
        test_support::ScratchFolder directory{"opterm-screens-interrupted"};
        const fs::path pictures = directory / "pictures";
        std::vector<std::string> args(runner.begin() + 1, runner.end());
        args.insert(args.end(), {"--out", pictures.string()});
        const fs::path err = directory / "err.txt";
        test_support::SpawnedTool tool(fs::path(OPTERM_BIN_DIR) / runner.front(), args,
                                       directory / "out.txt", err);
        ASSERT_TRUE(tool.started());
        ASSERT_TRUE(
            tool.wait_until([&] { return tool.catches(SIGINT); }, std::chrono::seconds(60)));
        tool.signal(SIGINT);
        const int status = tool.wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 130);
        const std::string text = test_support::file_text(err);
        EXPECT_NE(text.find("(SIGINT); no pictures written"), std::string::npos) << text;
        EXPECT_TRUE(!fs::exists(pictures) || fs::is_empty(pictures));
    }
}

// A runner whose second call is stopped as a Ctrl-C would stop it.
class StoppedOnSecondCall final : public call_monitor::OperationRunner {
  public:
    std::string reset() override { return ""; }
    std::string call(const call_monitor::OperationCall& /*call*/, std::uint32_t& result) override {
        ++calls;
        result = 1;
        if (calls == 2) {
            sim::request_stop();
            return command_line::interrupted_text(0);
        }
        return "";
    }
    int calls = 0;
};

TEST(CallInterrupted, LaterCallsAreNotMadeAndTheOutputsAreWritten) {
    test_support::ScratchFolder directory{"opterm-call-interrupted"};
    const std::string png = (directory / "panel.png").string();
    const std::string fram = (directory / "fram.bin").string();
    std::string error;
    const auto options = call_monitor::parse_call({"--png", png, "--fram-image", fram, "bcd2bin",
                                                   "1", ",", "bcd2bin", "2", ",", "bcd2bin", "3"},
                                                  error);
    ASSERT_TRUE(options) << error;
    sim::Board board;
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(command_line::exit_code(board_setup::attach_memory_images(
                  board, call_monitor::memory_image_files(*options), "tool", err)),
              0);
    StoppedOnSecondCall runner;
    const int status = command_line::exit_code(
        call_monitor::run_calls(board, *options, runner, nullptr, "tool", out, err));
    sim::clear_stop_request();

    EXPECT_EQ(status, 130);
    EXPECT_EQ(runner.calls, 2);
    EXPECT_NE(err.str().find("tool call: bcd2bin(2): interrupted at 0.000 s simulated"),
              std::string::npos)
        << err.str();
    EXPECT_TRUE(test_support::read_png(png).ok);
    EXPECT_EQ(fs::file_size(fram), 32u * 1024);
}

}  // namespace

// The first Ctrl-C asks for a stop at the next safe point; its handler puts the default action
// back, so that a second one ends a run that never reaches a safe point. SIGINT is raised in this
// process once, and the action left in place is looked at instead of raising it a second time.
TEST(StopOnSignals, TheFirstSignalAsksForAStopAndTheSecondTakesTheDefaultAction) {
    for (const auto& [number, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"},
                                       std::pair{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        struct sigaction before {};
        ASSERT_EQ(sigaction(number, nullptr, &before), 0);
        {
            const command_line::StopOnSignals stop_on_signals;
            EXPECT_FALSE(sim::stop_requested());
            ASSERT_EQ(std::raise(number), 0);
            EXPECT_TRUE(sim::stop_requested());
            EXPECT_EQ(command_line::stop_cause(), name);
            struct sigaction now {};
            ASSERT_EQ(sigaction(number, nullptr, &now), 0);
            EXPECT_EQ(now.sa_handler, SIG_DFL) << "a second signal would end the process";
        }
        EXPECT_FALSE(sim::stop_requested()) << "the request ends with the command";
        struct sigaction after {};
        ASSERT_EQ(sigaction(number, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler) << "the earlier action is back";
    }
}
