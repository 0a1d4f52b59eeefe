// The string writer: where a line goes, its colours for every index and font, the background an
// invalid index keeps, and the calls that draw nothing.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "firmware/display/fills.hpp"
#include "firmware/display/text.hpp"
#include "tests/support/bus_runs.hpp"
#include "tests/support/firmware_fixture.hpp"
#include "tests/support/panel_colours.hpp"

namespace {

using namespace test_support;

// Only changes the pointer's type, so the result points into the same characters. The tests rely
// on this when they compare string with a position in the literal.
const unsigned char* text_of(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}

// Fixture for TFT_STRING_WRITE, which takes its text from the global string and its position,
// colour index and font selector as arguments. Since the call moves string and the cursor, each
// case sets string again before it writes.
class StringWriter : public FirmwareTest {
  protected:
    void SetUp() override {
        bring_up_display_bus();
        board.display.record_cycles(true);
    }

    // Counts the pixels of a rectangle that are `ink`, `paper` and neither.
    struct Tally {
        // The three counts add up to the area of the rectangle, so other == 0 means that each
        // pixel has one of the two expected colours.
        std::uint32_t ink = 0, paper = 0, other = 0;
    };
    Tally tally(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                sim::Rgb ink, sim::Rgb paper) const {
        Tally counted;
        for (std::uint32_t row = y; row < y + height; ++row) {
            for (std::uint32_t column = x; column < x + width; ++column) {
                const sim::Rgb pixel = stored_pixel(column, row);
                // The conditional expression yields the chosen counter itself, not a copy, so the
                // increment lands in counted. Ink is tested before paper.
                ++(pixel == ink ? counted.ink : pixel == paper ? counted.paper : counted.other);
            }
        }
        return counted;
    }
};

TEST_F(StringWriter, LineCoversItsRectangleGlyphAfterGlyph) {
    struct Case {
        const char* name;
        const char* text;
        std::uint32_t x, y;
        unsigned char index, select;
        // These widths give both the width of the line and the left edge of each glyph. A byte
        // that draws nothing has no entry, so the list can be shorter than the text.
        std::vector<std::uint32_t> widths;  // of the glyphs drawn
        std::uint32_t height;
        sim::Rgb ink, paper;
    };
    // In the stray byte case the literal is split after \x7F because a hex escape takes in all hex
    // digits that follow, and would swallow the B.
    const Case cases[] = {
        {"MIX label", "MIX", 32, 6, 2, 1, {11, 6, 10}, 14, kWhite, kBlue},
        {"hundred in the large font", "100", 43, 270, 1, 3, {23, 26, 26}, 42, kYellow, kBlack},
        {"seconds of the main loop", "42", 4, 103, 3, 1, {9, 8}, 14, kBlack, kGrey},
        {"stray byte takes no room",
         "A\x7F"
         "B",
         60,
         40,
         3,
         1,
         {10, 9},
         14,
         kBlack,
         kGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t width = std::accumulate(c.widths.begin(), c.widths.end(), 0u);
        // A light blue frame one pixel wide around the line, to see that nothing spills over it.
        TFT_IMAGE_WRITE(c.x - 1, c.y - 1, width + 2, c.height + 2, 4);
        // The frame was written over the same bus, so its cycles must be dropped before the glyph
        // rows are counted.
        board.display.clear_cycles();

        string = text_of(c.text);
        TFT_STRING_WRITE(c.x, c.y, c.index, c.select);

        const Tally inside = tally(c.x, c.y, width, c.height, c.ink, c.paper);
        EXPECT_EQ(inside.other, 0u);
        EXPECT_GT(inside.ink, 0u);
        EXPECT_GT(inside.paper, 0u);
        const sim::Rgb light_blue{28, 141, 255};
        // With light blue given as both ink and paper, any other colour counts as other. The four
        // calls cover the top, bottom, left and right edges of the frame, and the first two
        // include its corners.
        EXPECT_EQ(tally(c.x - 1, c.y - 1, width + 2, 1, light_blue, light_blue).other, 0u);
        EXPECT_EQ(tally(c.x - 1, c.y + c.height, width + 2, 1, light_blue, light_blue).other, 0u);
        EXPECT_EQ(tally(c.x - 1, c.y, 1, c.height, light_blue, light_blue).other, 0u);
        EXPECT_EQ(tally(c.x + width, c.y, 1, c.height, light_blue, light_blue).other, 0u);

        // Each glyph starts its rows where the one before ended.
        const auto runs = bus_runs(board.display.cycles());
        // Each glyph gives one run per pixel row, so "MIX" gives 3 * 14 = 42. The ASSERT protects
        // the indexing below.
        ASSERT_EQ(runs.size(), c.widths.size() * c.height);
        std::uint32_t left = c.x;
        for (std::size_t glyph = 0; glyph < c.widths.size(); ++glyph) {
            // The glyphs are sent one after the other, so glyph n begins at run n * height. For
            // "MIX" at (32, 6) the first glyph starts at (32 + 1440) * 3 = 4416 and the second, 11
            // pixels further right, at 4449.
            EXPECT_EQ(runs[glyph * c.height].address, (left + 240 * c.y) * 3) << "glyph " << glyph;
            left += c.widths[glyph];
        }
        EXPECT_EQ(start_x, c.x + width);
        EXPECT_EQ(start_y, c.y);
        // The pointer passes over each byte of the text, also one that draws nothing: for the
        // stray byte it moves by 3 although only two glyphs appear.
        EXPECT_EQ(string, text_of(c.text) + std::string(c.text).size()) << "left at the zero";
        EXPECT_EQ(*string, 0);
    }
}

// Pairs the screens never use take the 14-pixel font's foreground for the index.
TEST_F(StringWriter, ColoursOfEveryIndexAndFont) {
    struct Case {
        unsigned char index, select;
        sim::Rgb ink, paper;
    };
    const Case cases[] = {
        {1, 1, kWhite, kBlack},      {1, 2, kGreen, kBlack},      {1, 3, kYellow, kBlack},
        {2, 1, kWhite, kBlue},       {2, 2, kWhite, kBlue},       {2, 3, kWhite, kBlue},
        {3, 1, kBlack, kGrey},       {3, 2, kBlack, kGrey},       {3, 3, kBlack, kGrey},
        {4, 1, kGreen, kNearBlack},  {4, 2, kYellow, kNearBlack}, {4, 3, kGreen, kNearBlack},
        {5, 1, kYellow, kLightGrey}, {5, 2, kYellow, kLightGrey}, {5, 3, kYellow, kLightGrey},
    };
    const std::uint32_t heights[] = {14, 18, 42};
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index) + ", selector " + std::to_string(c.select));
        // Needed in each pass, since the write before left string at its terminating zero and a
        // further call would draw nothing.
        string = text_of("#");
        TFT_STRING_WRITE(10, 20, c.index, c.select);
        // The cursor has advanced by the glyph's width, so start_x - 10 gives the width of the
        // cell in whichever font was used. The height comes from the table, with selectors
        // counting from 1.
        const Tally cell = tally(10, 20, start_x - 10, heights[c.select - 1], c.ink, c.paper);
        EXPECT_EQ(cell.other, 0u);
        EXPECT_GT(cell.ink, 0u);
        EXPECT_GT(cell.paper, 0u);
    }
}

TEST_F(StringWriter, IndexOutsideOneToFiveKeepsTheLastBackground) {
    struct Case {
        const char* name;
        int earlier_index;  // 0: no call since reset
        unsigned char index, select;
        sim::Rgb ink, paper;
    };
    const Case cases[] = {
        {"index 6 after index 2", 2, 6, 1, kWhite, kBlue},
        {"index 0 after reset", 0, 0, 1, kWhite, kBlack},
        {"index 9 in the large font after index 3", 3, 9, 3, kWhite, kGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the background left by the case before. Without this, the case that expects black
        // after reset would see an old colour.
        zero_firmware_ram();
        if (c.earlier_index != 0) {
            string = text_of("i");
            // Called only for the background it leaves behind. Its glyph sits at the origin, well
            // away from the cell checked at (100, 100).
            TFT_STRING_WRITE(0, 0, static_cast<unsigned char>(c.earlier_index), 1);
        }
        string = text_of("W");
        TFT_STRING_WRITE(100, 100, c.index, c.select);
        // Enough for the selectors used here, 1 and 3; the 18-pixel font is not among the cases.
        const std::uint32_t height = c.select == 3 ? 42 : 14;
        const Tally cell = tally(100, 100, start_x - 100, height, c.ink, c.paper);
        EXPECT_EQ(cell.other, 0u);
        EXPECT_GT(cell.ink, 0u);
        EXPECT_GT(cell.paper, 0u);
    }
}

TEST_F(StringWriter, CallsThatDrawNothing) {
    struct Case {
        const char* name;
        const char* text;
        unsigned char select;
        // A first write leaves string at its terminating zero, so the call under test finds an
        // empty text.
        bool drawn_once_before;
    };
    const Case cases[] = {
        {"empty text", "", 1, false},
        {"selector 0", "AB", 0, false},
        {"selector 4", "AB", 4, false},
        {"the same string a second time", "AB", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets cursor, index and background, so the values checked at the end must come from
        // this case.
        zero_firmware_ram();
        string = text_of(c.text);
        if (c.drawn_once_before) {
            TFT_STRING_WRITE(0, 0, 3, c.select);
        }
        // Taken after the optional first write, because the position to be kept is the one the
        // second call finds.
        const unsigned char* const before = string;
        board.display.clear_cycles();

        // The position and colours are stored even when no glyph follows. Index 2 differs from the
        // 3 of the earlier write, so a blue background can only come from this call.
        TFT_STRING_WRITE(50, 60, 2, c.select);

        EXPECT_TRUE(board.display.cycles().empty());
        EXPECT_EQ(string, before);
        EXPECT_EQ(start_x, 50u);
        EXPECT_EQ(start_y, 60u);
        EXPECT_EQ(temp_var_1, 2u);
        EXPECT_EQ((sim::Rgb{var1, var2, var3}), kBlue) << "the background is set all the same";
    }
}

}  // namespace
