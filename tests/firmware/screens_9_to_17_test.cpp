// Screens 9 to 17 (parameters, time and date, calibration, machine ID, password, keyboard test,
// device and CAN-bus diagnostics, calibration information), observed from outside: the bus runs
// the display controller saw, decoded into drawing operations, and the pixels in display memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "firmware/display/fills.hpp"
#include "firmware/display/fonts.hpp"
#include "firmware/display/text.hpp"
#include "firmware/screens/screens.hpp"
#include "tests/support/display_drawing.hpp"
#include "tests/support/display_memory.hpp"
#include "tests/support/firmware_fixture.hpp"
#include "tests/support/numbered_screens.hpp"
#include "tests/support/panel_colours.hpp"

namespace {

using namespace test_support;

const NumberedScreen kScreens9To17[] = {
    {9, screen_9_display},   {10, screen_10_display}, {11, screen_11_display},
    {12, screen_12_display}, {13, screen_13_display}, {14, screen_14_display},
    {15, screen_15_display}, {16, screen_16_display}, {17, screen_17_display},
};

void draw_screen(int number) {
    const auto* screen =
        std::find_if(std::begin(kScreens9To17), std::end(kScreens9To17),
                     [number](const NumberedScreen& s) { return s.number == number; });
    ASSERT_NE(screen, std::end(kScreens9To17)) << "no screen " << number;
    screen->draw();
}

// Drawing operations by a letter: B background, F filled rectangle, I 14 x 22 image, T one text,
// U unexplained.
char letter_of(DrawingOperation::Kind kind) {
    using Kind = DrawingOperation::Kind;
    return kind == Kind::Background ? 'B'
           : kind == Kind::Fill     ? 'F'
           : kind == Kind::Image    ? 'I'
           : kind == Kind::Text     ? 'T'
                                    : 'U';
}

// A text's pixels by colour.
std::map<sim::Rgb, int, RgbOrder> colours_of(const DrawingOperation& text) {
    std::map<sim::Rgb, int, RgbOrder> colours;
    for (const BusRectangle& glyph : text.parts) {
        for (const sim::Rgb& p : glyph.pixels) {
            ++colours[p];
        }
    }
    return colours;
}

// "B F61 T13 I": the kinds in drawing order, runs of one kind with their length.
std::string signature_of(const std::vector<DrawingOperation>& ops) {
    std::string out;
    for (std::size_t i = 0; i < ops.size();) {
        std::size_t n = 1;
        while (i + n < ops.size() && ops[i + n].kind == ops[i].kind) {
            ++n;
        }
        const char letter = letter_of(ops[i].kind);
        out += (out.empty() ? "" : " ") + std::string(1, letter);
        if (letter != 'B' && letter != 'I') {
            out += std::to_string(n);
        } else {
            for (std::size_t k = 1; k < n; ++k) {
                out += std::string(" ") + letter;
            }
        }
        i += n;
    }
    return out;
}

std::uint32_t width_of(const std::string& text, int font) {
    const std::uint8_t* widths = font == 1   ? font_checks::kWithoutbold14Widths
                                 : font == 2 ? font_checks::kFoobar118bWidths
                                             : font_checks::kFoobar140bWidths;
    return std::accumulate(text.begin(), text.end(), std::uint32_t{0},
                           [widths](std::uint32_t sum, char c) {
                               return sum + widths[static_cast<unsigned char>(c) - 0x20];
                           });
}

std::uint32_t cell_height_of(int font) {
    return font == 1 ? 14u : font == 2 ? 18u : 42u;
}

class Screens9To17 : public FirmwareTest {
  protected:
    void SetUp() override { bring_up_display_bus(); }

    std::vector<DrawingOperation> draw_and_decode(int number) {
        return record_drawing(board.display, [number] { draw_screen(number); });
    }

    std::vector<sim::Rgb> pixels_of(std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                    std::uint32_t h) const {
        return stored_pixels(board.display, x, y, w, h);
    }

    // Every pixel of the inclusive rectangle (x0, y0) .. (x1, y1) has `colour`; reports the first
    // pixel that has not.
    ::testing::AssertionResult area_is(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                       std::uint32_t y1, const sim::Rgb& colour) const {
        for (std::uint32_t y = y0; y <= y1; ++y) {
            for (std::uint32_t x = x0; x <= x1; ++x) {
                const sim::Rgb seen = stored_pixel(x, y);
                if (!(seen == colour)) {
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is " << describe(seen)
                           << ", expected " << describe(colour);
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

// The drawing operations of each screen in their order, as the bus shows them: a box widget is five
// rectangles, a text one run of glyph cells on one line.
TEST_F(Screens9To17, DrawingOperationsInOrder) {
    std::string keyboard = "B F1 T1";  // background, title bar, title
    for (int key = 1; key <= 9; ++key) {
        keyboard += " F5 T1 F5 T1";  // key box and label, "OK" box and "OK"
    }
    keyboard += " F5 T1";  // "KEY C" has no "OK" box
    const struct {
        int screen;
        std::string signature;
    } cases[] = {
        // title bar, twelve boxes of five rectangles; title and twelve labels; marker last
        {9, "B F" + std::to_string(1 + 12 * 5) + " T13 I"},
        // title bar and five boxes; marker; five value fields, four strip boxes and their fields;
        // five labels, title, four strip labels, five values and four strip figures
        {10, "B F" + std::to_string(1 + 5 * 5) + " I F" + std::to_string(5 + 4 * 5 + 4) + " T19"},
        // title bar and seven boxes; marker; title and seven labels
        {11, "B F" + std::to_string(1 + 7 * 5) + " I T8"},
        // title bar, one box, value field; title, label, value; no marker
        {12, "B F7 T3"},
        // title bar, box, value field, strip boxes and fields; figures, labels, title, label,
        // value; the marker last
        {13, "B F" + std::to_string(1 + 5 + 1 + 4 * 5 + 4) + " T11 I"},
        {14, keyboard},
        // title bar and ten boxes; title and ten labels; no marker
        {15, "B F" + std::to_string(1 + 10 * 5) + " T11"},
        {16, "B F" + std::to_string(1 + 5 + 1 + 4 * 5 + 4) + " T11 I"},
        // title bar and ten boxes; title and ten labels; marker; ten value fields; ten values
        {17, "B F" + std::to_string(1 + 10 * 5) + " T11 I F10 T10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signature_of(draw_and_decode(c.screen)), c.signature) << "screen " << c.screen;
    }
}

// Texts as the layout gives them, in its drawing order: the cell run starts at (x, y), is as wide
// as the text's glyphs and as high as the font's cell, on the background of its text colour index
// with the foreground of its index and font, and shows the same pixels as the text written there
// alone.
TEST_F(Screens9To17, TextsStandWhereTheLayoutPutsThemInOrder) {
    const struct {
        int screen;
        std::uint32_t x, y;
        const char* text;
        unsigned char index;
        int font;
        sim::Rgb background, foreground;
    } cases[] = {
        {9, 75, 6, "PARAMETERS", 2, 1, kBlue, kWhite},
        {9, 35, 196, "CALIBRATION REQU", 3, 1, kGrey, kBlack},
        {9, 60, 244, "SET MACHINE ID", 5, 1, kLightGrey, kYellow},  // the selected item's label
        {9, 65, 288, "BAGS COUNTER", 3, 1, kGrey, kBlack},
        {10, 100, 30, "HOURS", 5, 1, kLightGrey, kYellow},  // labels, title, strip labels, values
        {10, 60, 6, "SET TIME/DATE", 2, 1, kBlue, kWhite},
        {10, 215, 276, "RD", 3, 1, kGrey, kBlack},
        {10, 225, 30, "5", 1, 2, kBlack, kGreen},  // one-digit value at 225, two digits at 215
        {10, 215, 54, "53", 1, 2, kBlack, kGreen},
        {10, 205, 300, "----", 1, 2, kBlack, kGreen},
        {11, 70, 6, "CALIBRATION", 2, 1, kBlue, kWhite},
        {11, 38, 30, "BOOMANGLE CALIB", 5, 1, kLightGrey, kYellow},
        {11, 35, 174, "CALIBRATION INFO", 3, 1, kGrey, kBlack},
        {12, 60, 6, "SET MACHINE ID", 2, 1, kBlue, kWhite},
        {12, 60, 30, "MACHINE ID", 5, 1, kLightGrey, kYellow},
        {12, 168, 30, "000000", 1, 2, kBlack, kGreen},
        {13, 155, 300, "23", 1, 2, kBlack, kGreen},  // the strip's figures before its labels
        {13, 30, 276, "MIN", 3, 1, kGrey, kBlack},
        {13, 50, 6, "PASSWORD MANAGE", 2, 1, kBlue, kWhite},
        {13, 10, 30, "FOREMAN PASSWORD", 5, 1, kLightGrey, kYellow},
        {13, 225, 30, "0", 1, 2, kBlack, kGreen},
        {14, 70, 6, "KEYBOARD TEST", 2, 1, kBlue, kWhite},
        {14, 40, 78, "KEY 3", 3, 1, kGrey, kBlack},  // 4 pixels below its row's top, not 6
        {14, 130, 78, "OK", 3, 1, kGrey, kBlack},
        {14, 40, 248, "KEY C", 3, 1, kGrey, kBlack},
        {15, 50, 6, "DEVICE DIAGNOSTIC", 2, 1, kBlue, kWhite},
        {15, 96, 32, "SET CLOCK", 3, 1, kGrey, kBlack},
        {15, 114, 244, "CAN BUS", 3, 1, kGrey, kBlack},  // in a sunken box, yet an ordinary label
        {16, 155, 300, "23", 1, 2, kBlack, kGreen},
        {16, 30, 276, "MIN", 3, 1, kGrey, kBlack},
        {16, 45, 8, "CAN-BUS DIAGNOSTIC", 2, 1, kBlue, kWhite},
        {16, 58, 30, "CAN Tx ERROR", 5, 1, kLightGrey, kYellow},
        {16, 225, 30, "0", 1, 2, kBlack, kGreen},
        {17, 50, 8, "CALIBRATION INFO", 2, 1, kBlue, kWhite},
        {17, 23, 32, "CALIB.REQU.DATE", 5, 1, kLightGrey, kYellow},
        {17, 47, 248, "WEIGHT GAIN", 3, 1, kGrey, kBlack},
        {17, 190, 30, "----", 4, 1, kNearBlack, kGreen},  // 4 pixels below its row's top
        {17, 168, 56, "00/00/00", 4, 1, kNearBlack, kGreen},
        {17, 192, 224, "-4483", 4, 1, kNearBlack, kGreen},
    };
    for (const NumberedScreen& screen : kScreens9To17) {
        const std::vector<DrawingOperation> ops = draw_and_decode(screen.number);
        std::size_t previous = 0;
        for (const auto& c : cases) {
            if (c.screen != screen.number) {
                continue;
            }
            SCOPED_TRACE("screen " + std::to_string(c.screen) + " \"" + c.text + "\"");
            std::size_t at = ops.size();
            for (std::size_t i = 0; i < ops.size(); ++i) {
                if (ops[i].kind == DrawingOperation::Kind::Text && ops[i].x == c.x &&
                    ops[i].y == c.y) {
                    at = i;
                }
            }
            ASSERT_LT(at, ops.size()) << "no text at (" << c.x << ", " << c.y << ")";
            EXPECT_GT(at, previous) << "drawn out of order";
            previous = at;
            const DrawingOperation& op = ops[at];
            EXPECT_EQ(op.w, width_of(c.text, c.font));
            EXPECT_EQ(op.h, cell_height_of(c.font));
            const auto colours = colours_of(op);
            ASSERT_EQ(colours.size(), 2u) << "a text cell holds its background and its foreground";
            ASSERT_EQ(colours.count(c.background), 1u) << "background " << describe(c.background);
            ASSERT_EQ(colours.count(c.foreground), 1u) << "foreground " << describe(c.foreground);
            EXPECT_GT(colours.at(c.background), colours.at(c.foreground));

            const std::vector<sim::Rgb> on_screen = pixels_of(op.x, op.y, op.w, op.h);
            string = reinterpret_cast<const unsigned char*>(c.text);
            TFT_STRING_WRITE(c.x, c.y, c.index, static_cast<unsigned char>(c.font));
            EXPECT_TRUE(on_screen == pixels_of(op.x, op.y, op.w, op.h))
                << "not the glyphs of the text";
        }
    }
}

// Lines, corners, gaps and empty areas the layouts fix, pixel for pixel (areas inclusive).
TEST_F(Screens9To17, PixelFacts) {
    const struct {
        int screen;
        std::uint32_t x0, y0, x1, y1;
        sim::Rgb colour;
        const char* why;
    } cases[] = {
        // Parameters menu.
        {9, 3, 143, 180, 143, kGrey, "box at y = 122: its last body row stays grey"},
        {9, 3, 142, 181, 142, kBlack, "box at y = 122: bottom line on the body's second-last row"},
        {9, 2, 120, 181, 120, kBlack, "box at y = 98: bottom line below its body"},
        {9, 181, 122, 181, 122, kWhite, "five-rectangle box: top line drawn after the right line"},
        {9, 0, 306, 239, 319, kGrey, "nothing below the last box"},
        {9, 2, 238, 181, 238, kBlack, "selected box sunken: top line black"},
        {9, 2, 260, 181, 260, kWhite, "selected box sunken: bottom line white"},
        {9, 182, 238, 183, 259, kGrey, "background between the box and the marker"},
        {9, 185, 249, 185, 249, kBlack, "marker tip: column 1 of row 11"},
        {9, 186, 249, 186, 249, kAmber, "marker fill"},
        {9, 237, 2, 237, 23, kBlue, "title bar reaches column 237"},
        {9, 238, 2, 238, 23, kGrey, "title bar ends at column 237"},
        {9, 2, 2, 74, 23, kBlue, "title bar left of the title"},
        // Time and date.
        {10, 2, 26, 151, 26, kBlack, "selected box sunken: top line black, up to its last column"},
        {10, 151, 27, 151, 47, kWhite, "selected box: right line white on column 151"},
        {10, 152, 26, 153, 47, kGrey, "background between the box and the marker"},
        {10, 155, 37, 155, 37, kBlack, "marker tip at column 155"},
        {10, 164, 30, 164, 44, kBlack, "marker's flat side, column 164"},
        {10, 168, 26, 169, 47, kGrey, "background between the marker and the value field"},
        {10, 170, 26, 214, 47, kBlack, "value field starts at column 170"},
        {10, 151, 50, 151, 50, kWhite, "raised box: top-right corner white"},
        {10, 151, 122, 151, 122, kWhite, "raised box: top-right corner white"},
        {10, 2, 144, 151, 144, kBlack, "last item box: bottom line below its body"},
        {10, 60, 272, 60, 272, kWhite, "strip box: body's last column on the top line"},
        {10, 61, 272, 61, 293, kBlack, "strip box: right line just right of the body"},
        {10, 238, 272, 238, 293, kBlack, "last strip box: right line on column 238"},
        {10, 239, 272, 239, 319, kGrey, "nothing on column 239"},
        {10, 4, 294, 60, 294, kBlack, "strip box: bottom line below the body"},
        {10, 4, 295, 239, 295, kGrey, "background between strip boxes and value fields"},
        {10, 4, 296, 46, 317, kBlack, "strip value field left of its figure"},
        {10, 62, 296, 62, 317, kGrey, "background between strip value fields"},
        // Calibration menu.
        {11, 237, 2, 237, 23, kBlue, "title bar reaches column 237"},
        {11, 181, 26, 181, 26, kBlack, "selected box sunken: top-right corner black"},
        {11, 181, 50, 181, 50, kWhite, "raised box: top-right corner white"},
        {11, 181, 170, 181, 170, kWhite, "raised box: top-right corner white"},
        {11, 182, 26, 183, 47, kGrey, "background between the box and the marker"},
        {11, 185, 37, 185, 37, kBlack, "marker tip"},
        {11, 2, 192, 181, 192, kBlack, "last box: bottom line below its body"},
        {11, 0, 193, 239, 319, kGrey, "nothing below the last box"},
        // Machine ID.
        {12, 237, 2, 237, 23, kBlue, "title bar reaches column 237"},
        {12, 152, 26, 153, 47, kGrey, "background between the box and the value field"},
        {12, 154, 26, 167, 47, kBlack, "value field from column 154"},
        {12, 237, 26, 237, 47, kBlack, "value field reaches column 237"},
        {12, 238, 24, 239, 319, kGrey, "nothing right of the value field"},
        {12, 2, 48, 151, 48, kWhite, "sunken box: bottom line white"},
        {12, 0, 49, 239, 319, kGrey, "a single row: nothing below it"},
        // Password management.
        {13, 172, 26, 173, 47, kGrey, "background between the box and the value field"},
        {13, 174, 26, 174, 47, kGrey, "marker over the field: its first column is grey"},
        {13, 175, 37, 175, 37, kBlack, "marker tip over the field"},
        {13, 176, 37, 176, 37, kAmber, "marker fill over the field"},
        {13, 184, 30, 184, 44, kBlack, "marker's flat side over the field"},
        {13, 185, 26, 187, 47, kGrey, "marker's grey right columns over the field"},
        {13, 188, 26, 224, 47, kBlack, "value field right of the marker"},
        {13, 238, 272, 238, 293, kBlack, "last strip box: right line on column 238"},
        // Keyboard test.
        {14, 122, 242, 239, 263, kGrey, "no \"OK\" box beside \"KEY C\""},
        {14, 154, 26, 239, 241, kGrey, "nothing right of the \"OK\" boxes: no marker"},
        {14, 121, 26, 121, 26, kWhite, "key box: top-right corner white"},
        {14, 122, 26, 123, 47, kGrey, "background between key box and \"OK\" box"},
        {14, 153, 26, 153, 26, kWhite, "\"OK\" box: top-right corner white"},
        {14, 0, 265, 239, 319, kGrey, "nothing below the last row"},
        // Device diagnostic.
        {15, 3, 143, 180, 143, kGrey, "box at y = 122: its last body row stays grey"},
        {15, 2, 238, 181, 238, kBlack, "\"CAN BUS\" box sunken: top line black"},
        {15, 2, 260, 181, 260, kWhite, "\"CAN BUS\" box sunken: bottom line white"},
        {15, 182, 238, 239, 260, kGrey, "no marker beside \"CAN BUS\""},
        {15, 0, 261, 239, 319, kGrey, "nothing below the last box"},
        // CAN-bus diagnostic.
        {16, 174, 26, 174, 47, kGrey, "marker over the field: its first column is grey"},
        {16, 175, 37, 175, 37, kBlack, "marker tip over the field"},
        {16, 184, 30, 184, 44, kBlack, "marker's flat side over the field"},
        {16, 185, 26, 187, 47, kGrey, "marker's grey right columns over the field"},
        {16, 188, 26, 224, 47, kBlack, "value field right of the marker"},
        {16, 2, 2, 237, 7, kBlue, "title bar above the title at y = 8"},
        // Calibration information.
        {17, 236, 2, 236, 23, kBlue, "title bar 235 wide ends at column 236"},
        {17, 237, 2, 237, 23, kGrey, "column 237 beside the title bar is background"},
        {17, 2, 60, 2, 60, kGrey, "second box: its body's first column is grey"},
        {17, 1, 60, 1, 60, kWhite, "second box: left line at x = 1"},
        {17, 152, 26, 152, 47, kGrey, "marker's first column, right of the box"},
        {17, 153, 37, 153, 37, kBlack, "marker tip"},
        {17, 166, 26, 166, 47, kGrey, "background between the marker and the value fields"},
        {17, 167, 26, 189, 47, kBlack, "first value field from column 167"},
        {17, 237, 26, 237, 47, kBlack, "value fields reach column 237"},
        {17, 0, 265, 239, 319, kGrey, "nothing below the last box"},
    };
    for (const NumberedScreen& screen : kScreens9To17) {
        screen.draw();
        for (const auto& c : cases) {
            if (c.screen == screen.number) {
                EXPECT_TRUE(area_is(c.x0, c.y0, c.x1, c.y1, c.colour))
                    << "screen " << c.screen << ": " << c.why;
            }
        }
    }
}

// The item boxes of the two long menus, 180 x 22 at x = 2: widgets lit from the top left (raised)
// or the bottom right (sunken), and boxes of five rectangles whose bottom line lies on the body's
// second-last row, leaving its last row grey. In every raised box the top-right corner is white.
TEST_F(Screens9To17, MenuBoxOutlines) {
    enum Style { Raised, Sunken, RaisedLineHigh };
    const struct {
        int screen;
        std::uint32_t y;
        Style style;
    } cases[] = {
        {9, 26, Raised},   {9, 50, Raised},           {9, 74, Raised},
        {9, 98, Raised},   {9, 122, RaisedLineHigh},  {9, 144, Raised},
        {9, 168, Raised},  {9, 192, Raised},          {9, 216, RaisedLineHigh},
        {9, 238, Sunken},  {9, 262, RaisedLineHigh},  {9, 284, RaisedLineHigh},
        {15, 26, Raised},  {15, 50, Raised},          {15, 74, Raised},
        {15, 98, Raised},  {15, 122, RaisedLineHigh}, {15, 144, Raised},
        {15, 168, Raised}, {15, 192, Raised},         {15, 216, RaisedLineHigh},
        {15, 238, Sunken},
    };
    constexpr std::uint32_t kLeft = 2;
    constexpr std::uint32_t kRight = 181;  // the body's last column
    for (const NumberedScreen& screen : kScreens9To17) {
        bool drawn = false;
        for (const auto& c : cases) {
            if (c.screen != screen.number) {
                continue;
            }
            if (!drawn) {
                screen.draw();
                drawn = true;
            }
            SCOPED_TRACE("screen " + std::to_string(c.screen) +
                         ", box at y = " + std::to_string(c.y));
            const sim::Rgb lit = c.style == Sunken ? kBlack : kWhite;
            const sim::Rgb shade = c.style == Sunken ? kWhite : kBlack;
            const std::uint32_t y = c.y;
            EXPECT_TRUE(area_is(kLeft, y, kRight, y, lit)) << "top line, corners included";
            EXPECT_TRUE(area_is(kLeft, y, kLeft, y + 21, lit)) << "left line";
            EXPECT_TRUE(area_is(kRight, y + 1, kRight, y + 21, shade)) << "right line";
            EXPECT_TRUE(area_is(kRight + 1, y, kRight + 1, y + 21, kGrey))
                << "nothing right of the box";
            if (c.style == RaisedLineHigh) {
                EXPECT_TRUE(area_is(kLeft + 1, y + 20, kRight, y + 20, kBlack))
                    << "bottom line on row y + 20";
                EXPECT_TRUE(area_is(kLeft + 1, y + 21, kRight - 1, y + 21, kGrey))
                    << "last body row grey";
            } else {
                EXPECT_TRUE(area_is(kLeft, y + 22, kRight, y + 22, shade))
                    << "bottom line below the body";
            }
        }
    }
}

// The calibration information boxes, 150 x 22 at x = 2 every 24 rows from y = 26: five rectangles
// each, the right line on column 151 drawn after the top line, so the top-right pixel takes the
// right line's colour; the first box sunken, the second with its left line at x = 1.
TEST_F(Screens9To17, CalibrationInfoBoxOutlines) {
    screen_17_display();
    for (std::uint32_t box = 0; box < 10; ++box) {
        SCOPED_TRACE("box " + std::to_string(box + 1));
        const std::uint32_t y = 26 + 24 * box;
        const bool sunken = box == 0;
        const sim::Rgb lit = sunken ? kBlack : kWhite;
        const sim::Rgb shade = sunken ? kWhite : kBlack;
        const std::uint32_t left_line = box == 1 ? 1 : 2;
        EXPECT_TRUE(area_is(2, y, 150, y, lit)) << "top line";
        EXPECT_TRUE(area_is(151, y, 151, y + 21, shade)) << "right line, top-right pixel included";
        EXPECT_TRUE(area_is(2, y + 22, 151, y + 22, shade)) << "bottom line below the body";
        EXPECT_TRUE(area_is(left_line, y, left_line, y + 21, lit)) << "left line";
        if (box == 1) {
            EXPECT_TRUE(area_is(2, y + 1, 2, y + 21, kGrey))
                << "the body's first column stays grey";
        } else {
            EXPECT_TRUE(area_is(1, y, 1, y + 21, kGrey)) << "nothing left of the body";
        }
        EXPECT_TRUE(area_is(0, y + 23, 239, y + 23, kGrey)) << "a background row between the rows";
    }
}

// Each screen starts by filling the whole panel, so it paints the same pixels whatever was there.
TEST_F(Screens9To17, SamePixelsWhateverWasThereBefore) {
    const auto frame = [this] { return stored_frame(board.display); };
    std::map<int, std::vector<sim::Rgb>> over_light_blue;
    for (const NumberedScreen& screen : kScreens9To17) {
        TFT_IMAGE_WRITE(0, 0, 240, 320, 4);
        screen.draw();
        over_light_blue[screen.number] = frame();
    }
    // Now each one over the screen before it.
    for (const NumberedScreen& screen : kScreens9To17) {
        screen.draw();
        EXPECT_TRUE(over_light_blue[screen.number] == frame()) << "screen " << screen.number;
    }
}

// The string writer leaves `string` at the terminator of the last text a screen drew.
TEST_F(Screens9To17, StringIsLeftAtTheEndOfTheLastText) {
    const struct {
        int screen;
        const char* last;
    } cases[] = {
        {9, "BAGS COUNTER"}, {10, "----"}, {11, "CALIBRATION INFO"},
        {12, "000000"},      {13, "0"},    {14, "KEY C"},
        {15, "CAN BUS"},     {16, "0"},    {17, "5600"},
    };
    for (const auto& c : cases) {
        string = nullptr;
        draw_screen(c.screen);
        ASSERT_NE(string, nullptr) << "screen " << c.screen;
        const std::size_t length = std::strlen(c.last);
        EXPECT_EQ(*string, 0) << "screen " << c.screen;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(string - length), length), c.last)
            << "screen " << c.screen;
    }
}

}  // namespace
