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
#include <functional>
#include <string>
#include <vector>

#include "sim/trace/trace_wires.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/png_picture.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spawned_tool.hpp"
#include "tests/support/target_image.hpp"
#include "tests/support/tool_streams.hpp"
#include "tools/lib/pictures/animated_gif.hpp"
#include "tools/lib/tracing/gtkw_save_file.hpp"
#include "tools/opterm-budget/cycle_budgets.hpp"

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
        test_support::run_tool_streams(tool_path(c.tool), with_paths(c.args, scratch.path()),
                                       {c.to, std::nullopt}, scratch.path());
    EXPECT_EQ(end.status, 1) << end.err;
    EXPECT_EQ(end.err, std::string(c.tool) + ": cannot write standard output: " + c.reason + "\n");
    EXPECT_TRUE(c.picture == nullptr || is_panel_picture(scratch / c.picture));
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
    const char* tool;
    std::vector<std::string> args;
    rlim_t limit;                      // the largest file that can be written, in bytes
    const char* picture;               // a panel picture that fits, written all the same
    std::vector<const char*> kept;     // outputs that cannot be written: their old contents stay
    std::vector<const char*> errors;   // one error line for each, holding this text
    std::vector<const char*> closing;  // lines of what the command prints at its end
};

void PrintTo(const FullDiskRun& c, std::ostream* out) {
    *out << c.name;
}

class FullDisk : public ::testing::TestWithParam<FullDiskRun> {};

// Files over a limit cannot be written (a dark panel packs into 925 bytes, each screen into less
// than 6 KB, the contact sheet not): each output that does not fit is one line and keeps its old
// contents, no cut file and no temporary file is left, the picture that fits is written all the
// same, the command prints what it did, exit status 1.
TEST_P(FullDisk, EachOutputThatFailsIsOneLineAndTheOthersAreWritten) {
    const FullDiskRun& c = GetParam();
    const test_support::ScratchFolder scratch("opterm-full-disk");
    const std::vector<std::uint8_t> old_fram(32 * 1024, 0x00);
    test_support::write_file_bytes(scratch / "fram.bin", old_fram);
    fs::create_directories(scratch / "pictures");
    for (const char* name : c.kept) {
        if (std::string(name) != "fram.bin") {
            test_support::write_file_bytes(scratch / name, {'o', 'l', 'd', '\n'});
        }
    }
    const test_support::ToolEnd end =
        test_support::run_tool_streams(tool_path(c.tool), with_paths(c.args, scratch.path()),
                                       {StandardOutputTo::File, c.limit}, scratch.path());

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
    EXPECT_TRUE(c.picture == nullptr || is_panel_picture(scratch / c.picture));
    for (const char* name : c.kept) {
        SCOPED_TRACE(name);
        if (std::string(name) == "fram.bin") {
            EXPECT_EQ(test_support::file_bytes(scratch / name), old_fram);
        } else {
            EXPECT_EQ(test_support::file_text(scratch / name), "old\n");
        }
    }
    EXPECT_EQ(replacement_files(scratch.path()), std::vector<std::string>{});
    for (const char* line : c.closing) {
        EXPECT_NE(end.out.find(in_scratch(line)), std::string::npos) << line << " in\n" << end.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryTool, FullDisk,
    ::testing::Values(
        FullDiskRun{"RunWithTraceAndAnimation",
                    "opterm-sim",
                    {"run", "--seconds", "1", "--png", "{dir}/p.png", "--vcd", "{dir}/t.vcd",
                     "--gif", "{dir}/a.gif"},
                    1200,
                    "p.png",
                    {"t.vcd", "a.gif"},
                    {"{dir}/t.vcd: File too large", "--gif: {dir}/a.gif: cannot write"},
                    {"panel picture: {dir}/p.png\n", "bus trace: {dir}/t.vcd not written\n",
                     "animation: {dir}/a.gif not written\n"}},
        FullDiskRun{"CallWithImageAndTrace",
                    "opterm-sim",
                    {"call", "--fram-image", "{dir}/fram.bin", "--png", "{dir}/p.png", "--vcd",
                     "{dir}/t.vcd", "Init_SSI1", ",", "write_memory_fram", "0x10", "0xA5"},
                    1200,
                    "p.png",
                    {"fram.bin", "t.vcd"},
                    {"{dir}/fram.bin", "{dir}/t.vcd: File too large"},
                    {"write_memory_fram(0x10, 0xA5)", "panel picture: {dir}/p.png\n"}},
        FullDiskRun{"ScreensWithTheContactSheet",
                    "opterm-sim",
                    {"screens", "--out", "{dir}/pictures"},
                    20000,
                    "pictures/screen-17.png",
                    {"pictures/contact-sheet.png"},
                    {"{dir}/pictures/contact-sheet.png"},
                    {"contact-sheet.png (not all written)\n"}},
        FullDiskRun{"FontgenTables",
                    "fontgen",
                    {"--out", "{dir}/pictures"},
                    1200,
                    nullptr,
                    {"pictures/font_withoutbold14.hpp"},
                    {"fontgen: {dir}/pictures/font_withoutbold14.hpp: cannot write"},
                    {}}),
    [](const auto& test) { return std::string(test.param.name); });

// An animation (giflib's encoder), a GTKWave save file or opterm-budget's cycle budgets that cannot
// be finished under the file size limit leave the file that was there, and none of their own.
TEST(WholeOrNothing, AFileThatCannotBeFinishedLeavesTheOldOne) {
    std::vector<std::uint8_t> noise(64 * 64 * 3);
    std::uint32_t state = 7;
    for (auto& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    const struct {
        const char* name;
        const char* file;
        std::function<bool(const std::string&, std::string&)> write;
    } writers[] = {
        {"animated GIF", "a.gif",
         [&noise](const std::string& path, std::string& error) {
             auto gif = pictures::AnimatedGif::open(path, 64, 64, error);
             bool exact = true;
             for (int frame = 0; gif && frame < 3; ++frame) {
                 gif->add(noise, 10, exact, error);
             }
             return gif && gif->close(error);
         }},
        {"GTKWave save file", "t.gtkw",
         [](const std::string& path, std::string& error) {
             return tracing::write_gtkw_save_file(path, "t.vcd", sim::kAllWires, {0, 0}, error);
         }},
        {"cycle budgets", "cycles.txt",
         [](const std::string& path, std::string& error) {
             return opterm_budget::write_cycle_budgets(path, {{"TFT_Init", 123456}}, error);
         }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        const test_support::ScratchFolder scratch("opterm-whole");
        const fs::path path = scratch / writer.file;
        test_support::write_file_bytes(path, {'o', 'l', 'd', '\n'});
        std::string error;
        bool written = true;
        {
            const test_support::FileSizeLimit full_disk(256);
            ASSERT_TRUE(full_disk.ok());
            written = writer.write(path.string(), error);
        }

        EXPECT_FALSE(written);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(test_support::file_text(path), "old\n");
        EXPECT_EQ(replacement_files(scratch.path()), std::vector<std::string>{});
    }
}

// While the object lives, the tools spawned wait `milliseconds` before each picture takes its
// place (OPTERM_PICTURE_PAUSE_MS, tools/lib/pictures/png_writer.hpp).
class PicturePause {
  public:
    explicit PicturePause(int milliseconds) {
        ::setenv("OPTERM_PICTURE_PAUSE_MS", std::to_string(milliseconds).c_str(), 1);
    }
    ~PicturePause() { ::unsetenv("OPTERM_PICTURE_PAUSE_MS"); }
    PicturePause(const PicturePause&) = delete;
    PicturePause& operator=(const PicturePause&) = delete;
};

struct SignalWhileWritingCase {
    const char* name;
    const char* tool;
    std::vector<std::string> args;
    int signal;
    const char* signal_name;
    const char* command;                // as the error line names it
    std::vector<std::string> pictures;  // in {dir}/pictures
};

void PrintTo(const SignalWhileWritingCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<std::string> presentation_pictures() {
    std::vector<std::string> names{"contact-sheet.png"};
    for (int number = 1; number <= 17; ++number) {
        names.push_back((number < 10 ? "screen-0" : "screen-") + std::to_string(number) + ".png");
    }
    return names;
}

class SignalWhileWriting : public ::testing::TestWithParam<SignalWhileWritingCase> {};

// The signal comes once the first picture is written beside its name: the command still has its
// handlers, finishes every picture whole, says so and ends with 130, as a signal ends a run.
TEST_P(SignalWhileWriting, FinishesThePicturesWholeAndEndsWith130) {
    const SignalWhileWritingCase& c = GetParam();
    if (std::string(c.tool) == "opterm-emu") {
        ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    }
    const test_support::ScratchFolder scratch("opterm-signal-writing");
    const fs::path pictures = scratch / "pictures";
    int status = -1;
    {
        const PicturePause pause(100);
        test_support::SpawnedTool tool(tool_path(c.tool), with_paths(c.args, scratch.path()),
                                       scratch / "out.txt", scratch / "err.txt");
        ASSERT_TRUE(tool.started());
        ASSERT_TRUE(tool.wait_until([&] { return !replacement_files(pictures).empty(); },
                                    std::chrono::seconds(60)))
            << test_support::file_text(scratch / "err.txt");
        tool.signal(c.signal);
        status = tool.wait();
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(test_support::file_text(scratch / "err.txt"),
              std::string(c.command) + ": stopped by " + c.signal_name +
                  " after the run; its outputs are written\n");
    for (const std::string& name : c.pictures) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(test_support::read_png(pictures / name).ok);
    }
    EXPECT_EQ(replacement_files(pictures), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    EveryPictureCommand, SignalWhileWriting,
    ::testing::Values(SignalWhileWritingCase{"SimScreensSigint",
                                             "opterm-sim",
                                             {"screens", "--out", "{dir}/pictures"},
                                             SIGINT,
                                             "SIGINT",
                                             "opterm-sim screens",
                                             presentation_pictures()},
                      SignalWhileWritingCase{"SimScreenSighup",
                                             "opterm-sim",
                                             {"screen", "3", "--png", "{dir}/pictures/s.png"},
                                             SIGHUP,
                                             "SIGHUP",
                                             "opterm-sim screen",
                                             {"s.png"}},
                      SignalWhileWritingCase{"SimTextSigint",
                                             "opterm-sim",
                                             {"text", "HI", "--png", "{dir}/pictures/t.png"},
                                             SIGINT,
                                             "SIGINT",
                                             "opterm-sim text",
                                             {"t.png"}},
                      SignalWhileWritingCase{"SimFontsSigterm",
                                             "opterm-sim",
                                             {"fonts", "--png", "{dir}/pictures/f.png"},
                                             SIGTERM,
                                             "SIGTERM",
                                             "opterm-sim fonts",
                                             {"f.png"}},
                      SignalWhileWritingCase{
                          "EmuScreenSigterm",
                          "opterm-emu",
                          {"screen", "{elf}", "3", "--png", "{dir}/pictures/s.png"},
                          SIGTERM,
                          "SIGTERM",
                          "opterm-emu screen",
                          {"s.png"}}),
    [](const auto& test) { return std::string(test.param.name); });

// kill -9 while a picture is written leaves the old picture and a hidden file marked unfinished
// (".NAME.PID.N.new"); the next command that writes into that folder removes it.
TEST(KilledWhileWriting, LeavesAMarkedFileThatTheNextCommandInTheFolderRemoves) {
    const test_support::ScratchFolder scratch("opterm-killed-writing");
    const fs::path pictures = scratch / "pictures";
    fs::create_directories(pictures);
    test_support::write_file_bytes(pictures / "s.png", {'o', 'l', 'd', '\n'});
    {
        const PicturePause pause(10000);
        test_support::SpawnedTool tool(tool_path("opterm-sim"),
                                       {"screen", "3", "--png", (pictures / "s.png").string()},
                                       scratch / "out.txt", scratch / "err.txt");
        ASSERT_TRUE(tool.wait_until([&] { return !replacement_files(pictures).empty(); },
                                    std::chrono::seconds(60)));
        tool.signal(SIGKILL);
        tool.wait();
    }
    const std::vector<std::string> left = replacement_files(pictures);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.front().starts_with(".s.png.")) << left.front();
    EXPECT_EQ(test_support::file_text(pictures / "s.png"), "old\n");

    const test_support::ToolEnd next = test_support::run_tool_streams(
        tool_path("opterm-sim"), {"screen", "5", "--png", (pictures / "t.png").string()}, {},
        scratch.path());
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(replacement_files(pictures), std::vector<std::string>{});
    EXPECT_TRUE(is_panel_picture(pictures / "t.png"));
}

}  // namespace
