// Glyph decoders: the pictures the font records stand for, the cell's geometry on the bus, the
// buffer's size, complete cells whatever the runs say, and characters without a record.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "firmware/display/glyph_decoder.hpp"
#include "firmware/display/text.hpp"
#include "tests/support/bus_runs.hpp"
#include "tests/support/firmware_fixture.hpp"
#include "tests/support/panel_colours.hpp"

namespace {

using namespace test_support;

using Decoder = void (*)(unsigned char);

// Fixture for calling the decoders directly, without the string writer. The tests therefore set
// start_x, start_y and the colour variables themselves before each glyph, then check both the
// recorded bus cycles and the stored pixels.
class GlyphDecoder : public FirmwareTest {
  protected:
    void SetUp() override {
        bring_up_display_bus();
        // Recording starts after the bring-up, so the set-up's own bus traffic is not in the
        // record.
        board.display.record_cycles(true);
    }

    // The text colours as the string writer leaves them for an index: background and index.
    static void use_colours(std::uint8_t index, sim::Rgb background) {
        // The decoder takes the ink from the index in temp_var_1, while the background comes as
        // plain bytes in var1 to var3, in the order red, green, blue. Both parts must be set
        // before a glyph is drawn.
        temp_var_1 = index;
        var1 = background.r;
        var2 = background.g;
        var3 = background.b;
    }

    // The cell on the panel, '#' for `ink`, '.' for `paper`, '?' for anything else.
    std::vector<std::string> picture(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                     std::uint32_t height, sim::Rgb ink, sim::Rgb paper) const {
        // cppcheck-suppress shadowVariable ; the outer one is a member of the cases' struct below
        std::vector<std::string> rows;
        for (std::uint32_t row = 0; row < height; ++row) {
            std::string line;
            for (std::uint32_t column = 0; column < width; ++column) {
                const sim::Rgb pixel = stored_pixel(x + column, y + row);
                // Ink is compared first, so a pixel would show as '#' if ink and paper were the
                // same colour. A '?' makes a wrong colour visible in the failure message instead
                // of passing for background.
                line += pixel == ink ? '#' : pixel == paper ? '.' : '?';
            }
            rows.push_back(line);
        }
        return rows;
    }
};

TEST_F(GlyphDecoder, FontOneRecordsDrawTheirPictures) {
    struct Case {
        unsigned char character;
        std::uint32_t width;
        std::array<const char*, 14> rows;
    };
    const Case cases[] = {
        {' ',
         6,
         {"......", "......", "......", "......", "......", "......", "......", "......", "......",
          "......", "......", "......", "......", "......"}},
        {'!',
         3,
         {"...", "##.", "##.", "##.", "##.", "##.", "##.", "##.", "...", "...", "##.", "...", "...",
          "..."}},
        {'A',
         10,
         {"..........", "...###....", "...####...", "...####...", "..#####...", "..##.###..",
          ".###..##..", ".#######..", ".##...###.", "###....##.", "###....##.", "..........",
          "..........", ".........."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("character '") + static_cast<char>(c.character) + "'");
        start_x = 20;
        start_y = 30;
        use_colours(3, kGrey);  // black on the screen grey
        font_display(c.character);
        // Only the cell itself is compared here. The advance is checked by start_x: 'A' is 10
        // wide, so the cursor goes from 20 to 30, and start_y must not move.
        EXPECT_EQ(picture(20, 30, c.width, 14, kBlack, kGrey),
                  std::vector<std::string>(c.rows.begin(), c.rows.end()));
        EXPECT_EQ(start_x, 20 + c.width);
        EXPECT_EQ(start_y, 30u);
    }
}

TEST_F(GlyphDecoder, CellGoesOutRowByRowAtTheCursor) {
    struct Case {
        const char* name;
        Decoder decoder;
        unsigned char character;
        std::uint32_t width, height;
        // Counted along the rows, not as a rectangle: 96 in a cell 23 wide means four whole rows
        // (92 pixels) and the first four pixels of the fifth.
        std::uint32_t leading_background;  // pixels from the top-left known to be background
    };
    const Case cases[] = {
        {"font 1 space", font_display, ' ', 6, 14, 6 * 14},
        {"font 2 A", font_display_1, 'A', 13, 18, 0},
        {"font 3 one", font_display_2, '1', 23, 42, 96},
        {"font 3 space", font_display_2, ' ', 17, 42, 17 * 42},
        {"font 3 percent, the largest cell", font_display_2, '%', 48, 42, 0},
    };
    constexpr std::uint32_t x = 100;
    constexpr std::uint32_t y = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the cycles of the previous case, so that the runs below belong to this glyph
        // alone.
        board.display.clear_cycles();
        start_x = x;
        start_y = y;
        use_colours(2, kBlue);  // white on blue
        c.decoder(c.character);

        const auto runs = bus_runs(board.display.cycles());
        // One contiguous run per pixel row. This has to be an ASSERT, because the loop below
        // indexes runs by row.
        ASSERT_EQ(runs.size(), c.height);
        for (std::uint32_t row = 0; row < c.height; ++row) {
            // Bus addresses count bytes, with three bytes a pixel and 240 pixels a panel row. Row
            // 0 at (100, 200) starts at (100 + 240 * 200) * 3 = 144300, and each further row
            // starts 720 higher.
            EXPECT_EQ(runs[row].address, (x + 240 * (y + row)) * 3) << "row " << row;
            EXPECT_EQ(runs[row].data.size(), c.width * 3) << "row " << row;
        }
        EXPECT_EQ(start_x, x + c.width);
        EXPECT_EQ(start_y, y);
        EXPECT_EQ(no_of_data_bytes, c.width * c.height * 3);

        const auto cell = picture(x, y, c.width, c.height, kWhite, kBlue);
        // The rows are joined into one string in drawing order, so that a prefix of it can be
        // compared with the leading background.
        std::string pixels;
        for (const auto& row : cell) {
            pixels += row;
        }
        EXPECT_EQ(pixels.find('?'), std::string::npos) << "only ink and paper in the cell";
        EXPECT_EQ(pixels.substr(0, c.leading_background), std::string(c.leading_background, '.'));
        // The two spaces are background throughout, so for them there is no ink to look for.
        if (c.leading_background < pixels.size()) {
            EXPECT_NE(pixels.find('#'), std::string::npos) << "a glyph with ink shows some";
        }
    }
}

TEST_F(GlyphDecoder, BufferHoldsTheLargestCell) {
    // 6048 bytes, the 48 x 42 cell of the '%' in font 3 at three bytes a pixel. A larger glyph in
    // a font would need a larger buffer.
    EXPECT_EQ(sizeof pixel_data, 48u * 42u * 3u);
}

// Records made by hand, since the fonts' own records cover their cells exactly: one that stops two
// pixels short of its 2 x 3 cell and one whose runs would go on far past it.
TEST_F(GlyphDecoder, CellIsCompleteWhateverTheRunsSay) {
    struct Case {
        const char* name;
        // The last two bytes are runs: the high nibble counts background pixels and the low nibble
        // ink pixels. Thus 0x11 twice gives one background, one ink, and the same again, 4 of the
        // 6 pixels, and the rest must be filled with background. 0x0F asks for 15 ink pixels at
        // once and must be cut at 6.
        std::array<std::uint8_t, 4> record;
        std::array<const char*, 3> rows;
    };
    const Case cases[] = {
        {"runs stop short", {4, 2, 0x11, 0x11}, {".#", ".#", ".."}},
        {"runs overshoot", {4, 2, 0x0F, 0x0F}, {"##", "##", "##"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A large white-on-blue glyph first, so the buffer holds other colours everywhere.
        use_colours(2, kBlue);
        start_x = 0;
        start_y = 0;
        font_display_2('%');
        // The cell takes 2 * 3 * 3 = 18 bytes, so bytes 18 to 20 are the first pixel behind it.
        // They are saved after the '%' has filled them and before the small glyph is drawn.
        const std::array<unsigned char, 3> after_cell = {pixel_data[18], pixel_data[19],
                                                         pixel_data[20]};

        std::int32_t table[99] = {1, 2, 3, 2};  // cell height 3; every character uses offset 0
        // The font refers to the case's record by pointer, so the record must outlive the
        // draw_glyph call.
        const GlyphFont font{table, c.record.data(), {}};  // black ink for every index
        use_colours(3, kGrey);
        start_x = 120;
        start_y = 150;
        draw_glyph(font, 'x');

        EXPECT_EQ(picture(120, 150, 2, 3, kBlack, kGrey),
                  std::vector<std::string>(c.rows.begin(), c.rows.end()));
        EXPECT_EQ(no_of_data_bytes, 2u * 3u * 3u);
        EXPECT_EQ((std::array<unsigned char, 3>{pixel_data[18], pixel_data[19], pixel_data[20]}),
                  after_cell)
            << "nothing written past the cell";
        EXPECT_EQ(start_x, 122u);
    }
}

TEST_F(GlyphDecoder, CharacterWithoutRecordDrawsNothingAndKeepsTheCursor) {
    const Decoder decoders[] = {font_display, font_display_1, font_display_2};
    // Control codes, 0x7F and bytes with the top bit set: values on both sides of the printable
    // range, including its nearest neighbours 0x1F and 0x7F.
    const unsigned char characters[] = {0x00, 0x0A, 0x1F, 0x7F, 0x80, 0xFF};
    use_colours(3, kGrey);
    start_x = 0;
    start_y = 0;
    // Leaves pixel_width at 10, the width of 'A' in font 1. The loop then shows that a rejected
    // character does not touch it.
    font_display('A');
    board.display.clear_cycles();
    for (const Decoder decoder : decoders) {
        for (const unsigned char character : characters) {
            // Set again for each character, so that one wrong advance does not make the later
            // checks fail too.
            start_x = 70;
            start_y = 80;
            decoder(character);
            EXPECT_TRUE(board.display.cycles().empty()) << "character " << int{character};
            EXPECT_EQ(start_x, 70u) << "character " << int{character};
            EXPECT_EQ(pixel_width, 10u) << "state of the last glyph drawn stays";
        }
    }
}

}  // namespace
