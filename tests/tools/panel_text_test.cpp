// Text read off panel pictures: labels the firmware's string writer drew where the design puts
// them (`opterm-sim text`), read back with their cells and colours, and `read-text` on a screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/panel_colours.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tools/lib/panel_text/text_reader.hpp"
#include "tools/lib/pictures/png_reader.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

using test_support::run_command;

panel_text::Colour colour(sim::Rgb c) {
    return {c.r, c.g, c.b};
}

TEST(PanelText, ReadsWhatTheStringWriterDrew) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        panel_text::Region region;
        std::string text;
        int font, x, y, width, height;  // the cells as the fonts' widths give them
        sim::Rgb ink, paper;
    };
    const Case cases[] = {
        {"MIX label",
         {"MIX", "--at", "32,6", "--colour", "2"},
         {20, 0, 60, 30},
         "MIX",
         1,
         32,
         6,
         27,
         14,
         test_support::kWhite,
         test_support::kBlue},
        {"the seconds' place",
         {"42"},
         {0, 95, 60, 30},
         "42",
         1,
         4,
         103,
         17,
         14,
         test_support::kBlack,
         test_support::kGrey},
        {"a space inside, none at the ends",
         {"A B", "--at", "60,60"},
         {50, 50, 100, 30},
         "A B",
         1,
         60,
         60,
         25,
         14,
         test_support::kBlack,
         test_support::kGrey},
        {"18-pixel font",
         {"135", "--font", "2", "--colour", "1", "--at", "130,53"},
         {120, 45, 60, 30},
         "135",
         2,
         130,
         53,
         31,
         18,
         test_support::kGreen,
         test_support::kBlack},
        {"42-pixel font",
         {"100", "--font", "3", "--colour", "1", "--at", "43,270"},
         {30, 260, 120, 55},
         "100",
         3,
         43,
         270,
         75,
         42,
         test_support::kYellow,
         test_support::kBlack},
    };
    const test_support::ScratchFolder folder("panel_text");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = (folder / "label.png").string();
        std::vector<std::string> args{"text"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"--png", png});
        const auto drawn = run_command(opterm_sim::run_main, args);
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        std::string error;
        const auto picture = pictures::read_png(png, error);
        ASSERT_TRUE(picture) << error;
        const auto run =
            panel_text::read_text({picture->width, picture->height, picture->rgb}, c.region);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->text, c.text);
        EXPECT_EQ((std::vector<int>{run->font, run->x, run->y, run->width, run->height}),
                  (std::vector<int>{c.font, c.x, c.y, c.width, c.height}));
        EXPECT_EQ(run->foreground, colour(c.ink));
        EXPECT_EQ(run->background, colour(c.paper));
        // A region that cuts through the label reads only the cells wholly inside it.
        const panel_text::Region cut{c.x, c.y, c.width - 1, c.height};
        const auto part =
            panel_text::read_text({picture->width, picture->height, picture->rgb}, cut);
        EXPECT_TRUE(!part || part->text.size() < c.text.size());
    }
}

TEST(PanelText, FindsNothingWhereNothingIsWritten) {
    const std::vector<std::uint8_t> grey(240 * 320 * 3, 144);
    EXPECT_FALSE(panel_text::read_text({240, 320, grey}, {0, 0, 240, 320}));
    EXPECT_TRUE(panel_text::read_all_text({240, 320, grey}).empty());
}

TEST(PanelText, ReadTextListsTheLabelsOfAScreen) {
    const test_support::ScratchFolder folder("read_text");
    const std::string png = (folder / "screen-09.png").string();
    ASSERT_EQ(
        run_command(opterm_sim::run_main, {"screen", "9", "--png", png, "--scale", "2"}).status, 0);
    const auto all = run_command(opterm_sim::run_main, {"read-text", png});
    ASSERT_EQ(all.status, 0) << all.err;
    // Screen 9 is the "PARAMETERS" menu: its title white on blue in the header.
    EXPECT_NE(all.out.find(": PARAMETERS\n"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("#FFFFFF on #0000FF: PARAMETERS"), std::string::npos) << all.out;
    const auto title =
        run_command(opterm_sim::run_main, {"read-text", png, "--region", "60,0,130,25"});
    ASSERT_EQ(title.status, 0) << title.err;
    EXPECT_EQ(title.out.substr(title.out.find(": ") + 2), "PARAMETERS\n");

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
    };
    const Case refused[] = {
        {"no picture", {"read-text"}, 2},
        {"a region of three numbers", {"read-text", png, "--region", "1,2,3"}, 2},
        {"a region off the picture", {"read-text", png, "--region", "200,0,50,10"}, 2},
        {"an empty region", {"read-text", png, "--region", "0,0,0,10"}, 2},
        {"unknown option", {"read-text", png, "--regoin", "1,1,1,1"}, 2},
        {"no such file", {"read-text", (folder / "none.png").string()}, 1},
        {"a folder", {"read-text", folder.path().string()}, 1},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const auto outcome = run_command(opterm_sim::run_main, c.args);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err.rfind("opterm-sim read-text: ", 0), 0u) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);
        EXPECT_TRUE(outcome.out.empty());
    }
}

}  // namespace
