// Golden pictures: differing pixels counted and boxed within a region and a tolerance, a missing
// golden failing, the evidence of a difference, and `screens --compare` of both runners failing
// on exactly the screen whose golden lost a pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/golden/golden_check.hpp"
#include "tools/lib/golden/golden_compare.hpp"
#include "tools/lib/pictures/png_reader.hpp"
#include "tools/lib/pictures/png_writer.hpp"
#include "tools/opterm-emu/commands.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::run_command;

// A 6 x 4 picture of one grey.
pictures::RgbPicture grey_picture() {
    return {6, 4, std::vector<std::uint8_t>(6 * 4 * 3, 100)};
}

golden::CheckRequest request(const std::string& path, bool update = false,
                             const std::string& evidence = "") {
    return {path, std::nullopt, 0, update, evidence};
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

void set_pixel(pictures::RgbPicture& p, int x, int y, std::uint8_t red) {
    p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3] = red;
}

TEST(GoldenCompare, CountsAndBoxesWhatDiffersInsideTheRegionBeyondTheTolerance) {
    pictures::RgbPicture actual = grey_picture();
    set_pixel(actual, 1, 1, 110);  // 10 apart
    set_pixel(actual, 4, 2, 200);  // 100 apart
    const pictures::RgbPicture expected = grey_picture();
    struct Case {
        const char* name;
        std::optional<golden::Area> region;
        int tolerance;
        std::uint64_t pixels;
        golden::Area box;
    };
    const Case cases[] = {
        {"whole picture, exact", std::nullopt, 0, 2, {1, 1, 4, 2}},
        {"a tolerance of 10 passes the near one", std::nullopt, 10, 1, {4, 2, 1, 1}},
        {"a tolerance of 100 passes both", std::nullopt, 100, 0, {}},
        {"a region leaving the far one out", golden::Area{0, 0, 3, 4}, 0, 1, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const golden::Difference d = golden::compare(actual, expected, c.region, c.tolerance);
        EXPECT_EQ(d.pixels, c.pixels);
        EXPECT_EQ((std::vector<int>{d.box.x, d.box.y, d.box.width, d.box.height}),
                  (std::vector<int>{c.box.x, c.box.y, c.box.width, c.box.height}));
    }
    const pictures::RgbPicture diff = golden::difference_picture(actual, expected, std::nullopt, 0);
    const auto at = [&diff](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * diff.width + x) * 3;
        return std::vector<int>{diff.rgb[i], diff.rgb[i + 1], diff.rgb[i + 2]};
    };
    EXPECT_EQ(at(4, 2), (std::vector<int>{255, 0, 255}));
    EXPECT_EQ(at(0, 0), (std::vector<int>{33, 33, 33}));  // the golden at a third
    EXPECT_EQ(golden::difference_text(golden::compare(actual, expected, std::nullopt, 0)),
              "2 pixels differ, within 1,1 .. 4,2");
}

TEST(GoldenCheck, MissingFailsUpdateWritesDifferenceLeavesEvidence) {
    const test_support::ScratchFolder folder("golden_check");
    const std::string golden_path = (folder / "g.png").string();
    const std::string evidence = (folder / "evidence").string();
    pictures::RgbPicture actual = grey_picture();
    std::string error;

    golden::Check check = golden::check_against_golden(actual, request(golden_path), error);
    EXPECT_EQ(check.verdict, golden::Verdict::Missing);
    EXPECT_FALSE(fs::exists(golden_path));

    check = golden::check_against_golden(actual, request(golden_path, true), error);
    EXPECT_EQ(check.verdict, golden::Verdict::Written);
    EXPECT_EQ(golden::check_against_golden(actual, request(golden_path), error).verdict,
              golden::Verdict::Same);

    set_pixel(actual, 5, 3, 0);
    check = golden::check_against_golden(actual, request(golden_path, false, evidence), error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(check.verdict, golden::Verdict::Differs);
    EXPECT_EQ(check.difference.pixels, 1u);
    EXPECT_NE(check.message.find("1 pixel differs, within 5,3 .. 5,3"), std::string::npos);
    for (const char* suffix : {".actual.png", ".expected.png", ".diff.png"}) {
        const auto written = pictures::read_png(evidence + suffix, error);
        ASSERT_TRUE(written) << suffix << ": " << error;
        EXPECT_EQ(written->width, 6);
    }
    // A golden of another size differs everywhere.
    const pictures::RgbPicture wide{8, 4, std::vector<std::uint8_t>(8 * 4 * 3, 100)};
    EXPECT_EQ(golden::check_against_golden(wide, request(golden_path), error).verdict,
              golden::Verdict::Differs);
}

// The goldens of a first `screens` run with one pixel of screen 5 changed: the next run with
// --compare fails on screen 5 alone, and --update puts the golden right.
TEST(ScreensCompare, FailsOnExactlyTheScreenWhoseGoldenChanged) {
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    using Main = test_support::CommandOutcome (*)(const std::vector<std::string>&);
    struct Runner {
        const char* name;
        Main screens;
    };
    const Runner runners[] = {
        {"sim",
         [](const std::vector<std::string>& a) {
             std::vector<std::string> args{"screens"};
             args.insert(args.end(), a.begin(), a.end());
             return run_command(opterm_sim::run_main, args);
         }},
        {"emu",
         [](const std::vector<std::string>& a) {
             std::vector<std::string> args{"screens", emu_test::target_image()};
             args.insert(args.end(), a.begin(), a.end());
             return run_command(opterm_emu::run_main, args);
         }},
    };
    const test_support::ScratchFolder folder("screens_compare");
    const std::string goldens = (folder / "goldens").string();
    ASSERT_EQ(runners[0].screens({"--out", goldens}).status, 0);
    const std::string changed = goldens + "/screen-05.png";
    std::string error;
    auto picture = pictures::read_png(changed, error);
    ASSERT_TRUE(picture) << error;
    set_pixel(*picture, 100, 200,
              static_cast<std::uint8_t>(picture->rgb[(200 * 240 + 100) * 3] ^ 0x80));
    ASSERT_TRUE(
        pictures::write_png(changed, picture->width, picture->height, picture->rgb, &error));

    for (const Runner& runner : runners) {
        SCOPED_TRACE(runner.name);
        const std::string out = (folder / (std::string(runner.name) + "-out")).string();
        const auto compared = runner.screens({"--out", out, "--compare", goldens});
        EXPECT_EQ(compared.status, 1) << compared.err;
        EXPECT_NE(compared.out.find("screen 05: 1 pixel differs, within 100,200 .. 100,200"),
                  std::string::npos)
            << compared.out;
        // One screen's line says it differs; the figures lines say nothing of goldens.
        EXPECT_EQ(occurrences(compared.out, "differs, within"), 1u);
        EXPECT_NE(compared.out.find("1 differ, 0 without a golden"), std::string::npos);
        EXPECT_TRUE(fs::exists(out + "/screen-05.diff.png"));
        EXPECT_FALSE(fs::exists(out + "/screen-04.diff.png"));
        EXPECT_TRUE(fs::exists(out + "/differences.png"));
    }
    const std::string out = (folder / "update-out").string();
    const auto updated = runners[0].screens({"--out", out, "--compare", goldens, "--update"});
    EXPECT_EQ(updated.status, 0) << updated.err;
    EXPECT_EQ(runners[0].screens({"--out", out, "--compare", goldens}).status, 0);
    EXPECT_EQ(runners[0].screens({"--update"}).status, 2);
    EXPECT_EQ(runners[0].screens({"--compare", (folder / "none").string()}).status, 2);
}

}  // namespace
