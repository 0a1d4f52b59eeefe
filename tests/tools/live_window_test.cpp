// The live window (--window, --hold) and the pace (--speed) of `run` and `screens` in both runners.
// The window runs under SDL's offscreen driver, which draws into memory as a display would: the
// tools run as processes of their own with SDL_VIDEODRIVER=offscreen in their environment, and
// OPTERM_WINDOW_READBACK / OPTERM_WINDOW_CLOSE_AT (tools/lib/live_window/live_panel.hpp) stand in
// for the eyes and the hand of the user.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/png_picture.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spawned_tool.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/live_window/live_panel.hpp"
#include "tools/opterm-emu/commands.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

namespace fs = std::filesystem;

// Variables of this process's environment set (a value) or removed (nullopt) while it lives, so
// that a tool spawned meanwhile inherits them; the earlier values come back at its end.
class WindowEnvironment {
  public:
    explicit WindowEnvironment(
        std::vector<std::pair<std::string, std::optional<std::string>>> settings) {
        for (auto& [name, value] : settings) {
            const char* before = std::getenv(name.c_str());
            saved_.emplace_back(
                name, before == nullptr ? std::nullopt : std::optional<std::string>(before));
            put(name, value);
        }
    }
    ~WindowEnvironment() {
        for (const auto& [name, value] : saved_) {
            put(name, value);
        }
    }
    WindowEnvironment(const WindowEnvironment&) = delete;
    WindowEnvironment& operator=(const WindowEnvironment&) = delete;

  private:
    static void put(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct WindowOutcome {
    int status = -1;  // the exit status, or -1 when the tool did not exit by itself
    std::string out, err;
};

// Runs `tool` with `args` ("{elf}" stands for the firmware image) as a process of its own, in
// this environment changed by `settings`.
WindowOutcome run_windowed(const std::string& tool, std::vector<std::string> args,
                           std::vector<std::pair<std::string, std::optional<std::string>>> settings,
                           const test_support::ScratchFolder& scratch) {
    for (std::string& arg : args) {
        if (arg == "{elf}") {
            arg = emu_test::target_image();
        }
    }
    const fs::path out = scratch / "out.txt";
    const fs::path err = scratch / "err.txt";
    int status = 0;
    {
        const WindowEnvironment environment(std::move(settings));
        test_support::SpawnedTool spawned(fs::path(OPTERM_BIN_DIR) / tool, args, out, err);
        EXPECT_TRUE(spawned.started());
        status = spawned.wait();
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test_support::file_text(out),
            test_support::file_text(err)};
}

// The offscreen driver, asked for by name, as on a PC without a display.
std::vector<std::pair<std::string, std::optional<std::string>>> offscreen(
    std::vector<std::pair<std::string, std::optional<std::string>>> more = {}) {
    more.emplace_back("SDL_VIDEODRIVER", "offscreen");
    return more;
}

// The simulated seconds of a run's summary ("simulated 16.012 s in ..."), or -1.
double summary_seconds(const std::string& summary) {
    std::smatch match;
    if (!std::regex_search(summary, match, std::regex("^simulated ([0-9]+\\.[0-9]+) s"))) {
        return -1;
    }
    return std::stod(match[1]);
}

struct ToolCommand {
    const char* name;
    const char* tool;
    std::vector<std::string> args;
};

std::string tool_command_name(const ::testing::TestParamInfo<ToolCommand>& info) {
    return info.param.name;
}

// The test's name stands for the case in GoogleTest's and ctest's lines.
void PrintTo(const ToolCommand& c, std::ostream* out) {
    *out << c.name;
}

// What the window shows at the end is the run's own picture, pixel for pixel and at the same
// scale. opterm-sim runs past the start-up's fill at 15.5 s into the main loop's first repaint;
// opterm-emu, some eight times slower, a second of the start-up, the panel still dark.
struct PictureRun {
    const char* name;
    const char* tool;
    std::vector<std::string> args;
    const char* seconds;
    bool drawn;  // the firmware has drawn on the panel by then
};

void PrintTo(const PictureRun& c, std::ostream* out) {
    *out << c.name;
}

class WindowPicture : public ::testing::TestWithParam<PictureRun> {};

TEST_P(WindowPicture, IsThePanelPictureOfTheRun) {
    const PictureRun& c = GetParam();
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    const test_support::ScratchFolder scratch("live_window_picture");
    const fs::path png = scratch / "panel.png";
    const fs::path shown = scratch / "shown.png";
    std::vector<std::string> args = c.args;
    args.insert(args.end(),
                {"--seconds", c.seconds, "--scale", "2", "--png", png.string(), "--window"});
    const WindowOutcome outcome = run_windowed(
        c.tool, args, offscreen({{"OPTERM_WINDOW_READBACK", shown.string()}}), scratch);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_GE(summary_seconds(outcome.out), std::stod(c.seconds)) << outcome.out;

    const test_support::PngPicture panel = test_support::read_png(png);
    const test_support::PngPicture window = test_support::read_png(shown);
    ASSERT_TRUE(panel.ok) << panel.error;
    ASSERT_TRUE(window.ok) << window.error;
    ASSERT_EQ(window.width, 480u);
    ASSERT_EQ(window.height, 640u);
    ASSERT_EQ(window.width, panel.width);
    ASSERT_EQ(window.height, panel.height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < panel.rgb.size(); ++i) {
        differing += panel.rgb[i] != window.rgb[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "bytes that differ between the window and the picture";
    if (c.drawn) {
        // The grey background and the first repaint's text (the clock's time, some 80 panel
        // pixels, each a 2 x 2 block here), not one colour everywhere, which any two blank
        // pictures would share.
        std::size_t unlike_first = 0;
        for (std::uint32_t y = 0; y < window.height; ++y) {
            for (std::uint32_t x = 0; x < window.width; ++x) {
                unlike_first += window.at(x, y) == window.at(0, 0) ? 0 : 1;
            }
        }
        EXPECT_GE(unlike_first, 4u * 50);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothRunners, WindowPicture,
    ::testing::Values(PictureRun{"SimRun", "opterm-sim", {"run"}, "18", true},
                      PictureRun{"EmuRun", "opterm-emu", {"run", "{elf}"}, "1", false}),
    [](const auto& test) { return std::string(test.param.name); });

// Closing the window (its close button: an SDL_QUIT event) stops a run as Ctrl-C does: `run`
// writes its summary marked interrupted and its picture, `screens` writes no pictures; exit 130.
class WindowClosed : public ::testing::TestWithParam<ToolCommand> {};

TEST_P(WindowClosed, StopsTheRunAsCtrlCDoes) {
    const ToolCommand& c = GetParam();
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    const test_support::ScratchFolder scratch("live_window_closed");
    const bool run = c.args.front() == "run";
    std::vector<std::string> args = c.args;
    if (run) {
        args.insert(args.end(), {"--seconds", "86400", "--png", (scratch / "panel.png").string()});
    } else {
        args.insert(args.end(), {"--out", (scratch / "pictures").string()});
    }
    args.emplace_back("--window");
    const WindowOutcome outcome =
        run_windowed(c.tool, args, offscreen({{"OPTERM_WINDOW_CLOSE_AT", "0.5"}}), scratch);

    ASSERT_EQ(outcome.status, 130) << outcome.err;
    const std::regex interrupted(
        "interrupted at ([0-9]+\\.[0-9]{3}) s simulated \\(window closed\\)");
    std::smatch match;
    const std::string& text = run ? outcome.out : outcome.err;
    ASSERT_TRUE(std::regex_search(text, match, interrupted)) << text;
    EXPECT_GE(std::stod(match[1]), 0.5);
    if (run) {
        EXPECT_TRUE(outcome.out.starts_with("simulated ")) << outcome.out;
        const test_support::PngPicture picture = test_support::read_png(scratch / "panel.png");
        EXPECT_TRUE(picture.ok) << picture.error;
    } else {
        EXPECT_NE(outcome.err.find("(window closed); no pictures written"), std::string::npos)
            << outcome.err;
        EXPECT_TRUE(!fs::exists(scratch / "pictures") || fs::is_empty(scratch / "pictures"));
    }
}

INSTANTIATE_TEST_SUITE_P(BothRunners, WindowClosed,
                         ::testing::Values(ToolCommand{"SimRun", "opterm-sim", {"run"}},
                                           ToolCommand{"EmuRun", "opterm-emu", {"run", "{elf}"}},
                                           ToolCommand{"SimScreens", "opterm-sim", {"screens"}},
                                           ToolCommand{
                                               "EmuScreens", "opterm-emu", {"screens", "{elf}"}}),
                         tool_command_name);

// --hold keeps the window after the end; closing it then ends the command with the run's own
// status and outputs, not as an interruption. `screens` holds the window after its board is gone.
TEST(WindowHeld, ClosingItAfterTheEndKeepsTheRunsOwnStatus) {
    const test_support::ScratchFolder scratch("live_window_held");
    const fs::path png = scratch / "panel.png";
    const WindowOutcome run = run_windowed(
        "opterm-sim", {"run", "--seconds", "0.2", "--png", png.string(), "--window", "--hold"},
        offscreen({{"OPTERM_WINDOW_CLOSE_AT", "100"}}), scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("interrupted"), std::string::npos) << run.out;
    EXPECT_GE(summary_seconds(run.out), 0.2) << run.out;
    EXPECT_TRUE(test_support::read_png(png).ok);

    const fs::path pictures = scratch / "pictures";
    const WindowOutcome screens =
        run_windowed("opterm-sim", {"screens", "--out", pictures.string(), "--window", "--hold"},
                     offscreen({{"OPTERM_WINDOW_CLOSE_AT", "1000"}}), scratch);
    EXPECT_EQ(screens.status, 0) << screens.err;
    EXPECT_TRUE(test_support::read_png(pictures / "screen-17.png").ok);
    EXPECT_TRUE(test_support::read_png(pictures / "contact-sheet.png").ok);
}

// A signal while the window is held after the end ends the command as a signal ends any run:
// exit status 130, the outputs written, one line saying so. It killed `screens` and left `run`
// with status 0.
TEST(WindowHeld, ASignalAfterTheEndEndsItWith130) {
    const test_support::ScratchFolder scratch("live_window_held_signal");
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* closing;  // the last line printed before the window is held
        fs::path picture;
    } commands[] = {
        {"run",
         {"run", "--seconds", "0.2", "--png", (scratch / "panel.png").string(), "--window",
          "--hold"},
         "panel picture: ",
         scratch / "panel.png"},
        {"screens",
         {"screens", "--out", (scratch / "pictures").string(), "--window", "--hold"},
         "pictures: ",
         scratch / "pictures" / "contact-sheet.png"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        const fs::path out = scratch / "out.txt";
        const fs::path err = scratch / "err.txt";
        int status = -1;
        {
            const WindowEnvironment environment(offscreen());
            test_support::SpawnedTool tool(fs::path(OPTERM_BIN_DIR) / "opterm-sim", command.args,
                                           out, err);
            ASSERT_TRUE(tool.wait_until(
                [&] {
                    return test_support::file_text(out).find(command.closing) != std::string::npos;
                },
                std::chrono::seconds(60)))
                << test_support::file_text(err);
            tool.signal(SIGTERM);
            status = tool.wait();
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 130);
        EXPECT_EQ(test_support::file_text(err), "opterm-sim " + std::string(command.name) +
                                                    ": stopped by SIGTERM after the run; its "
                                                    "outputs are written\n");
        EXPECT_TRUE(test_support::read_png(command.picture).ok);
    }
}

// The title: the program, the simulated time to the millisecond and the speed against the chip
// (simulated seconds per wall second), with two decimals below the chip's own speed; no speed
// before any wall time has passed.
TEST(WindowTitle, GivesTheSimulatedTimeAndTheSpeedAgainstTheChip) {
    EXPECT_EQ(live_window::window_title("opterm-sim", 12.4, 12.4 / 7.9),
              "opterm-sim  12.400 s  7.9 x the chip");
    EXPECT_EQ(live_window::window_title("opterm-emu", 0.5, 2.0),
              "opterm-emu  0.500 s  0.25 x the chip");
    EXPECT_EQ(live_window::window_title("opterm-emu", 3.0, 3.0),
              "opterm-emu  3.000 s  1.0 x the chip");
    EXPECT_EQ(live_window::window_title("opterm-sim", 0.0, 0.0), "opterm-sim  0.000 s");
}

// No display: one line, exit status 2, before anything runs or is written. Without any display
// named, and with SDL's X11 driver forced where there is no X server.
struct NoDisplay {
    const char* name;
    const char* tool;
    std::vector<std::string> args;
    std::optional<std::string> driver;
    const char* prefix;
};

TEST(WindowWithoutDisplay, IsOneLineAndStatus2BeforeTheRun) {
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    const NoDisplay cases[] = {
        {"sim run, no display named",
         "opterm-sim",
         {"run"},
         std::nullopt,
         "opterm-sim run: --window: no display to open a window on ("},
        {"sim run, X11 forced",
         "opterm-sim",
         {"run"},
         "x11",
         "opterm-sim run: --window: no display to open a window on ("},
        {"emu run, X11 forced",
         "opterm-emu",
         {"run", "{elf}"},
         "x11",
         "opterm-emu run: --window: no display to open a window on ("},
        {"sim screens, X11 forced",
         "opterm-sim",
         {"screens"},
         "x11",
         "opterm-sim screens: --window: no display to open a window on ("},
        {"emu screens, no display named",
         "opterm-emu",
         {"screens", "{elf}"},
         std::nullopt,
         "opterm-emu screens: --window: no display to open a window on ("},
    };
    for (const NoDisplay& c : cases) {
        SCOPED_TRACE(c.name);
        const test_support::ScratchFolder scratch("live_window_no_display");
        std::vector<std::string> args = c.args;
        const fs::path written = scratch / "written";
        if (args.front() == "run") {
            args.insert(args.end(), {"--png", (written / "panel.png").string()});
        } else {
            args.insert(args.end(), {"--out", written.string()});
        }
        args.emplace_back("--window");
        const WindowOutcome outcome = run_windowed(c.tool, args,
                                                   {{"DISPLAY", std::nullopt},
                                                    {"WAYLAND_DISPLAY", std::nullopt},
                                                    {"SDL_VIDEODRIVER", c.driver}},
                                                   scratch);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.err.starts_with(c.prefix)) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with(")\n")) << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(fs::exists(written));
    }
}

test_support::CommandOutcome run_in_process(const std::string& tool,
                                            std::vector<std::string> args) {
    for (std::string& arg : args) {
        if (arg == "{elf}") {
            arg = emu_test::target_image();
        }
    }
    return test_support::run_command(
        tool == "opterm-sim" ? opterm_sim::run_main : opterm_emu::run_main, args);
}

// Bad values of --speed and --hold without a window: one line, exit status 2, nothing run.
TEST(LiveOptions, BadValuesAreOneLineAndStatus2) {
    struct Bad {
        const char* tool;
        std::vector<std::string> args;
        const char* message;
    };
    const std::string range =
        "wants a number of times the chip's speed from 0.01 to 1000 (1: the "
        "chip's own time), not '";
    const Bad cases[] = {
        {"opterm-sim", {"run", "--speed", "0"}, "opterm-sim run: --speed "},
        {"opterm-sim", {"run", "--speed", "-1"}, "opterm-sim run: --speed "},
        {"opterm-sim", {"run", "--speed", "fast"}, "opterm-sim run: --speed "},
        {"opterm-sim", {"run", "--speed", "0.001"}, "opterm-sim run: --speed "},
        {"opterm-sim", {"run", "--speed", "1001"}, "opterm-sim run: --speed "},
        {"opterm-sim", {"run", "--speed", "nan"}, "opterm-sim run: --speed "},
        {"opterm-sim", {"run", "--speed", "inf"}, "opterm-sim run: --speed "},
        {"opterm-sim", {"run", "--speed", "2x"}, "opterm-sim run: --speed "},
        {"opterm-sim", {"screens", "--speed", "0"}, "opterm-sim screens: --speed "},
        {"opterm-emu", {"run", "{elf}", "--speed", "0"}, "opterm-emu run: --speed "},
        {"opterm-emu", {"screens", "{elf}", "--speed", "-2"}, "opterm-emu screens: --speed "},
        {"opterm-sim", {"run", "--speed"}, "opterm-sim run: option --speed needs a value"},
        {"opterm-sim",
         {"run", "--speed", "--window"},
         "opterm-sim run: option --speed needs a value, not the option '--window'"},
        {"opterm-sim",
         {"run", "--hold"},
         "opterm-sim run: --hold keeps the window open at the "
         "end; give --window"},
        {"opterm-emu",
         {"screens", "{elf}", "--hold"},
         "opterm-emu screens: --hold keeps the "
         "window open at the end; give --window"},
    };
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    for (const Bad& c : cases) {
        std::vector<std::string> args = c.args;
        SCOPED_TRACE(args.back());
        const test_support::CommandOutcome outcome = run_in_process(c.tool, args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.err.starts_with(c.message)) << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
        if (std::string(c.message).ends_with("--speed ")) {
            EXPECT_EQ(outcome.err, c.message + range + args.back() + "'\n");
        }
        EXPECT_EQ(outcome.out, "");
    }
}

// --speed X paces the run: the simulated time takes at least that time over X in wall time
// (measured; only the lower bound is held, a busy PC may take longer), and the run does exactly
// what it does unpaced: the same summary but for the wall time, the same picture. The first
// 0.3 s of the start-up only wait, which the runners go through far faster than the chip; the
// 16 s run draws the panel's first screen, paced through its waits.
TEST(SpeedPacing, TakesAtLeastTheSimulatedTimeOverTheSpeedAndChangesNothing) {
    struct Paced {
        const char* tool;
        std::vector<std::string> args;
        double seconds;
        double speed;
    };
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    const Paced cases[] = {
        {"opterm-sim", {"run"}, 0.3, 1.0},
        {"opterm-sim", {"run"}, 0.1, 0.5},
        {"opterm-sim", {"run"}, 16.0, 100.0},
        {"opterm-emu", {"run", "{elf}"}, 0.3, 1.0},
    };
    const std::regex wall(" in [0-9.]+ s wall");
    for (const Paced& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " --seconds " + std::to_string(c.seconds) + " --speed " +
                     std::to_string(c.speed));
        const test_support::ScratchFolder scratch("live_window_paced");
        const auto run = [&](const std::string& name, bool paced, double& wall_seconds) {
            const std::string png = (scratch / name).string();
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--seconds", std::to_string(c.seconds), "--png", png});
            if (paced) {
                args.insert(args.end(), {"--speed", std::to_string(c.speed)});
            }
            const auto start = std::chrono::steady_clock::now();
            const test_support::CommandOutcome outcome = run_in_process(c.tool, args);
            wall_seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            std::string text = std::regex_replace(outcome.out, wall, "");
            if (const std::size_t at = text.find(png); at != std::string::npos) {
                text.replace(at, png.size(), "PNG");
            }
            return text;
        };
        double paced_wall = 0;
        double unpaced_wall = 0;
        const std::string paced = run("paced.png", true, paced_wall);
        const std::string unpaced = run("unpaced.png", false, unpaced_wall);
        const double simulated =
            summary_seconds(std::regex_replace(paced, std::regex(" s:"), " s in"));
        ASSERT_GE(simulated, c.seconds) << paced;
        // The pace is looked at every 2 ms of simulated time at most: the last slice may go
        // unpaced.
        EXPECT_GE(paced_wall, (simulated - 0.002) / c.speed);
        EXPECT_EQ(paced, unpaced);
        EXPECT_EQ(test_support::file_bytes(scratch / "paced.png"),
                  test_support::file_bytes(scratch / "unpaced.png"));
    }
}

}  // namespace
