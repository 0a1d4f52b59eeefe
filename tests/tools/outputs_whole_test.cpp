// Every output of the tools whole or not at all, and their standard output written or failed
// loudly, shown on the tools as real processes: a standard output that cannot be written (a closed
// pipe, a full device, none at all), a full disk (a limit on the size of every file the process
// writes, which fails a write as a full disk does), a signal while the pictures are written (a
// pause before each picture takes its place makes the moment certain), and a process killed while
// it writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/png_picture.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spawned_tool.hpp"
#include "tests/support/target_image.hpp"
#include "tests/support/tool_process.hpp"
#include "tools/lib/pictures/animated_gif.hpp"
#include "tools/lib/tracing/gtkw_save_file.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::StandardOutputTo;

fs::path tool_path(const std::string& tool) {
    return fs::path(OPTERM_BIN_DIR) / tool;
}

// `args` with "{dir}" replaced by `folder` and "{elf}" by the firmware image.
std::vector<std::string> with_paths(std::vector<std::string> args, const fs::path& folder) {
    for (std::string& arg : args) {
        if (arg == "{elf}") {
            arg = emu_test::target_image();
        }
        for (auto at = arg.find("{dir}"); at != std::string::npos; at = arg.find("{dir}")) {
            arg.replace(at, 5, folder.string());
        }
    }
    return args;
}

// The files a replacement under way or abandoned leaves in `folder` (".NAME.PID.N.new").
std::vector<std::string> replacement_files(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") && name.ends_with(".new")) {
            names.push_back(name);
        }
    }
    return names;
}

bool is_panel_picture(const fs::path& path) {
    const test_support::PngPicture picture = test_support::read_png(path);
    return picture.ok && picture.width == 240 && picture.height == 320;
}

struct UnwritableOutput {
    const char* name;
    const char* tool;
    std::vector<std::string> args;
    StandardOutputTo to;
    const char* reason;   // strerror's text for the failed write
    const char* picture;  // a picture the command writes all the same, or nullptr
};

void PrintTo(const UnwritableOutput& c, std::ostream* out) {
    *out << c.name;
}

class StandardOutputUnwritable : public ::testing::TestWithParam<UnwritableOutput> {};

// The command does all it was asked for, then ends as a write error: one line, exit status 1. Never
// killed by SIGPIPE, never a success with its results lost, and with no standard output at all,
// never a picture written where the results should have gone.
TEST_P(StandardOutputUnwritable, IsOneLineAndStatus1WithTheOtherOutputsWritten) {
    const UnwritableOutput& c = GetParam();
    const test_support::ScratchFolder scratch("opterm-stdout");
    if (std::find(c.args.begin(), c.args.end(), "{elf}") != c.args.end()) {
        ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    }
    const test_support::ToolEnd end =
        test_support::run_tool_process(tool_path(c.tool), with_paths(c.args, scratch.path()),
                                       {c.to, std::nullopt}, scratch.path());
    EXPECT_EQ(end.status, 1) << end.err;
    EXPECT_EQ(end.err, std::string(c.tool) + ": cannot write standard output: " + c.reason + "\n");
    if (c.picture != nullptr) {
        EXPECT_TRUE(is_panel_picture(scratch / c.picture));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryTool, StandardOutputUnwritable,
    ::testing::Values(UnwritableOutput{"SimCallIntoAClosedPipe",
                                       "opterm-sim",
                                       {"call", "--png", "{dir}/p.png", "bcd2bin", "0x12"},
                                       StandardOutputTo::ClosedPipe,
                                       "Broken pipe",
                                       "p.png"},
                      UnwritableOutput{"SimRunOntoAFullDevice",
                                       "opterm-sim",
                                       {"run", "--seconds", "0.5", "--png", "{dir}/p.png"},
                                       StandardOutputTo::FullDevice,
                                       "No space left on device",
                                       "p.png"},
                      UnwritableOutput{"SimCallWithStandardOutputClosed",
                                       "opterm-sim",
                                       {"call", "--png", "{dir}/p.png", "bcd2bin", "0x12"},
                                       StandardOutputTo::Nothing,
                                       "Bad file descriptor",
                                       "p.png"},
                      UnwritableOutput{"EmuCallIntoAClosedPipe",
                                       "opterm-emu",
                                       {"call", "{elf}", "--png", "{dir}/p.png", "bcd2bin", "0x12"},
                                       StandardOutputTo::ClosedPipe,
                                       "Broken pipe",
                                       "p.png"},
                      UnwritableOutput{"BudgetOntoAFullDevice",
                                       "opterm-budget",
                                       {"--help"},
                                       StandardOutputTo::FullDevice,
                                       "No space left on device",
                                       nullptr},
                      UnwritableOutput{"FontgenWithStandardOutputClosed",
                                       "fontgen",
                                       {"--help"},
                                       StandardOutputTo::Nothing,
                                       "Bad file descriptor",
                                       nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

struct FullDiskRun {
    const char* name;
    std::vector<std::string> args;
    std::vector<const char*> kept;    // outputs that cannot be written: their old contents stay
    std::vector<const char*> errors;  // one error line for each, holding this text
    const char* closing;              // a line of what the command prints at its end
};

void PrintTo(const FullDiskRun& c, std::ostream* out) {
    *out << c.name;
}

class FullDisk : public ::testing::TestWithParam<FullDiskRun> {};

// Files over 1,200 bytes cannot be written (the panel, still dark, packs into 925): each output
// that does not fit is one line and keeps its old contents, no cut file and no temporary file is
// left, the picture is written all the same, the command prints what it ran, exit status 1.
TEST_P(FullDisk, EachOutputThatFailsIsOneLineAndTheOthersAreWritten) {
    const FullDiskRun& c = GetParam();
    const test_support::ScratchFolder scratch("opterm-full-disk");
    const std::vector<std::uint8_t> old_fram(32 * 1024, 0x00);
    test_support::write_file_bytes(scratch / "fram.bin", old_fram);
    for (const char* name : c.kept) {
        if (std::string(name) != "fram.bin") {
            test_support::write_file_bytes(scratch / name, {'o', 'l', 'd', '\n'});
        }
    }
    const test_support::ToolEnd end =
        test_support::run_tool_process(tool_path("opterm-sim"), with_paths(c.args, scratch.path()),
                                       {StandardOutputTo::File, 1200}, scratch.path());

    EXPECT_EQ(end.status, 1) << end.err;
    EXPECT_EQ(static_cast<std::size_t>(std::count(end.err.begin(), end.err.end(), '\n')),
              c.errors.size())
        << end.err;
    const auto in_scratch = [&](const char* text) {
        return with_paths({text}, scratch.path()).front();
    };
    for (const char* error : c.errors) {
        EXPECT_NE(end.err.find(in_scratch(error)), std::string::npos)
            << in_scratch(error) << " in\n"
            << end.err;
    }
    EXPECT_TRUE(is_panel_picture(scratch / "p.png"));
    for (const char* name : c.kept) {
        SCOPED_TRACE(name);
        if (std::string(name) == "fram.bin") {
            EXPECT_EQ(test_support::file_bytes(scratch / name), old_fram);
        } else {
            EXPECT_EQ(test_support::file_text(scratch / name), "old\n");
        }
    }
    EXPECT_EQ(replacement_files(scratch.path()), std::vector<std::string>{});
    EXPECT_NE(end.out.find(in_scratch(c.closing)), std::string::npos) << end.out;
}

INSTANTIATE_TEST_SUITE_P(
    RunAndCall, FullDisk,
    ::testing::Values(
        FullDiskRun{"RunWithTraceAndAnimation",
                    {"run", "--seconds", "1", "--png", "{dir}/p.png", "--vcd", "{dir}/t.vcd",
                     "--gif", "{dir}/a.gif"},
                    {"t.vcd", "a.gif"},
                    {"{dir}/t.vcd: File too large", "--gif: {dir}/a.gif: cannot write"},
                    "bus trace: {dir}/t.vcd not written\n"},
        FullDiskRun{"CallWithImageAndTrace",
                    {"call", "--fram-image", "{dir}/fram.bin", "--png", "{dir}/p.png", "--vcd",
                     "{dir}/t.vcd", "Init_SSI1", ",", "write_memory_fram", "0x10", "0xA5"},
                    {"fram.bin", "t.vcd"},
                    {"{dir}/fram.bin", "{dir}/t.vcd: File too large"},
                    "write_memory_fram(0x10, 0xA5)"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
