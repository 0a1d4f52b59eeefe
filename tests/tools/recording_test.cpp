// The panel recorded as a run goes (--frames DIR, --gif FILE, --fps N): a picture at every 1/N of
// a simulated second and one at the run's end, numbered, each a picture of the panel, the last the
// run's own picture, the animation the same pictures; and how a picture's colours become a GIF
// palette.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/gif_frames.hpp"
#include "tests/support/png_picture.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/pictures/indexed_picture.hpp"
#include "tools/lib/recording/frame_recorder.hpp"
#include "tools/opterm-emu/commands.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

namespace fs = std::filesystem;

// The simulated seconds a run's summary gives ("simulated 17.051 s in ..."), or -1.
double recorded_run_seconds(const std::string& summary) {
    const std::string lead = "simulated ";
    if (summary.rfind(lead, 0) != 0) {
        return -1;
    }
    return std::stod(summary.substr(lead.size()));
}

// The files of `folder`, by name.
std::set<std::string> names_in_folder(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// "frame-00001.png" .. the name of frame `count`, written out here rather than by the tool's code.
std::set<std::string> frame_names_up_to(std::size_t count) {
    std::set<std::string> names;
    for (std::size_t n = 1; n <= count; ++n) {
        const std::string digits = std::to_string(n);
        names.insert("frame-" + std::string(5 - digits.size(), '0') + digits + ".png");
    }
    return names;
}

// The frames a run that ended at `seconds` records at `fps`: one per 1/fps up to the end, and one
// at the end unless the end is on that grid (never for the runs here: the firmware's repaint ends
// them at a time of its own, which the summary gives to the millisecond).
std::size_t frames_of_a_run(double seconds, int fps) {
    return static_cast<std::size_t>(std::floor(seconds * fps)) + 1;
}

// The firmware's start-up (the panel dark until its reset and first fill, 17.8 s) and its first
// repaints of the main loop, 10 pictures a simulated second: the panel builds up in steps.
TEST(Recording, FramesFollowSimulatedTimeAndEndWithTheRunsPicture) {
    const test_support::ScratchFolder scratch("recording_frames");
    const fs::path frames = scratch / "frames";
    const fs::path png = scratch / "panel.png";
    const fs::path gif = scratch / "panel.gif";
    const auto outcome = test_support::run_command(
        opterm_sim::run_main, {"run", "--seconds", "19", "--png", png.string(), "--frames",
                               frames.string(), "--gif", gif.string(), "--fps", "10"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const double seconds = recorded_run_seconds(outcome.out);
    ASSERT_GE(seconds, 19.0) << outcome.out;
    const std::size_t count = frames_of_a_run(seconds, 10);
    ASSERT_EQ(names_in_folder(frames), frame_names_up_to(count));

    std::vector<test_support::PngPicture> pictures;
    for (const std::string& name : frame_names_up_to(count)) {
        pictures.push_back(test_support::read_png(frames / name));
        ASSERT_TRUE(pictures.back().ok) << pictures.back().error;
        ASSERT_EQ(pictures.back().width, 240u) << name;
        ASSERT_EQ(pictures.back().height, 320u) << name;
    }
    const auto panel = test_support::read_png(png);
    ASSERT_TRUE(panel.ok) << panel.error;
    EXPECT_EQ(pictures.back().rgb, panel.rgb) << "the last frame is the run's picture";

    // Dark through the start-up, then at least three different pictures while the screen builds
    // up, and the picture at 17 s not yet the finished one.
    const std::vector<std::uint8_t> dark(240 * 320 * 3, 0);
    EXPECT_EQ(pictures[169].rgb, dark) << "frame 170, at 17 s";
    std::set<std::vector<std::uint8_t>> different;
    for (std::size_t i = 170; i < count; ++i) {
        different.insert(pictures[i].rgb);
    }
    EXPECT_GE(different.size(), 3u);
    EXPECT_NE(pictures[169].rgb, panel.rgb);

    // The animation holds the same pictures, each shown 1/10 s.
    const auto animation = test_support::read_gif(gif);
    ASSERT_TRUE(animation.ok) << animation.error;
    EXPECT_EQ(animation.width, 240);
    EXPECT_EQ(animation.height, 320);
    ASSERT_EQ(animation.rgb.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(animation.rgb[i], pictures[i].rgb) << "picture " << i + 1;
        ASSERT_EQ(animation.delays[i], 10) << "picture " << i + 1;
    }
}

// The image in the emulator records on the same grid of simulated time, enlarged with --scale.
TEST(Recording, TheImageRecordsAlikeAndScaled) {
    const std::string elf = emu_test::target_image();
    ASSERT_TRUE(emu_test::target_image_present(elf));
    const test_support::ScratchFolder scratch("recording_image");
    const fs::path frames = scratch / "frames";
    const fs::path png = scratch / "panel.png";
    const auto outcome = test_support::run_command(
        opterm_emu::run_main, {"run", elf, "--seconds", "0.9", "--png", png.string(), "--scale",
                               "2", "--frames", frames.string(), "--fps", "4"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const double seconds = recorded_run_seconds(outcome.out);
    ASSERT_GE(seconds, 0.9) << outcome.out;
    const std::size_t count = frames_of_a_run(seconds, 4);
    ASSERT_EQ(names_in_folder(frames), frame_names_up_to(count));
    for (const std::string& name : frame_names_up_to(count)) {
        const auto picture = test_support::read_png(frames / name);
        ASSERT_TRUE(picture.ok) << picture.error;
        EXPECT_EQ(picture.width, 480u) << name;
        EXPECT_EQ(picture.height, 640u) << name;
    }
}

TEST(Recording, FrameDelaysAddUpToTheSimulatedTime) {
    struct Case {
        int fps;
        std::vector<int> delays;  // of frames 1, 2, ... in centiseconds
    };
    const Case cases[] = {
        {10, {10, 10, 10}},
        {3, {33, 34, 33, 33, 34, 33}},
        {30, {3, 4, 3, 3, 4, 3}},
        {1, {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        for (std::size_t i = 0; i < c.delays.size(); ++i) {
            EXPECT_EQ(recording::frame_delay(i + 1, c.fps), c.delays[i]) << "frame " << i + 1;
        }
    }
}

// Up to 256 colours: each pixel's palette colour is its own. Beyond: the 6 x 7 x 6 cube, each
// channel at the nearest of its levels.
TEST(Recording, ColoursBecomeAPaletteExactlyOrTheCube) {
    std::vector<std::uint8_t> few;
    for (int i = 0; i < 256; ++i) {
        few.insert(few.end(),
                   {static_cast<std::uint8_t>(i), 7, static_cast<std::uint8_t>(255 - i)});
    }
    few.insert(few.end(), {0, 7, 255});  // the first colour again
    const pictures::IndexedPicture exact = pictures::index_colours(few);
    EXPECT_TRUE(exact.exact);
    ASSERT_EQ(exact.colour_count(), 256u);
    ASSERT_EQ(exact.indices.size(), 257u);
    for (std::size_t p = 0; p < exact.indices.size(); ++p) {
        const std::size_t at = exact.indices[p] * 3u;
        EXPECT_EQ(
            std::vector<std::uint8_t>(exact.palette.begin() + at, exact.palette.begin() + at + 3),
            std::vector<std::uint8_t>(few.begin() + p * 3, few.begin() + p * 3 + 3));
    }

    std::vector<std::uint8_t> many = few;
    many.insert(many.end(), {200, 100, 1});  // the 257th colour
    const pictures::IndexedPicture cube = pictures::index_colours(many);
    EXPECT_FALSE(cube.exact);
    EXPECT_EQ(cube.colour_count(), 6u * 7u * 6u);
    const auto colour_of = [&](std::size_t pixel) {
        const std::size_t at = cube.indices[pixel] * 3u;
        return std::vector<int>(cube.palette.begin() + at, cube.palette.begin() + at + 3);
    };
    // Red 200 -> 204 (levels of 51), green 100 -> 85 (levels of 42.5), blue 1 -> 0.
    EXPECT_EQ(colour_of(257), (std::vector<int>{204, 85, 0}));
    EXPECT_EQ(colour_of(0), (std::vector<int>{0, 0, 255}));      // 0, 7, 255
    EXPECT_EQ(colour_of(128), (std::vector<int>{153, 0, 102}));  // 128, 7, 127
}

}  // namespace
