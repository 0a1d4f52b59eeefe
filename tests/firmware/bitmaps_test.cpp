// Bitmap images and glyph-cell blits: the pictures, addresses and bytes on the bus.
#include <gtest/gtest.h>

#include "firmware/display/bitmaps.hpp"
#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/images.hpp"
#include "tests/support/bus_runs.hpp"
#include "tests/support/firmware_fixture.hpp"
#include "tests/support/panel_colours.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace test_support;

class Bitmaps : public FirmwareTest {
  protected:
    void SetUp() override {
        bring_up_display_bus();
        board.display.record_cycles(true);
    }
};

TEST_F(Bitmaps, ArrowRowsAndPixels) {
    TFT_IMAGE_DISPLAY(226, 74, 14, 22, arrow3.data());
    const auto runs = bus_runs(board.display.cycles());
    ASSERT_EQ(runs.size(), 22u);
    for (std::size_t row = 0; row < runs.size(); ++row) {
        EXPECT_EQ(runs[row].address, 53958u + 720u * row);
        EXPECT_EQ(runs[row].data.size(), 14u * 3u);
    }
    EXPECT_EQ(runs.back().address, 69078u);
    EXPECT_EQ(Bytes(runs[0].data.begin(), runs[0].data.begin() + 3), (Bytes{0x90, 0x90, 0x90}));
    // Row 11: grey, the black outline at the tip, then amber; an amber pixel goes out 14, 201, 255.
    EXPECT_EQ(stored_pixel(226, 85), kGrey);
    EXPECT_EQ(stored_pixel(227, 85), kBlack);
    EXPECT_EQ(stored_pixel(228, 85), kAmber);
    EXPECT_EQ(Bytes(runs[11].data.begin() + 6, runs[11].data.begin() + 9), (Bytes{14, 201, 255}));
    // The flat right side is column 10, from row 4 to row 18.
    for (std::uint32_t row = 4; row <= 18; ++row) {
        EXPECT_EQ(stored_pixel(236, 74 + row), kBlack) << "row " << row;
    }
    EXPECT_EQ(temp_long, 0x00909090u) << "the last word drawn stays in temp_long";
}

TEST_F(Bitmaps, TrianglePicture) {
    TFT_IMAGE_DISPLAY(220, 50, 14, 22, Triangle.data());
    for (std::uint32_t row = 9; row <= 15; ++row) {
        EXPECT_EQ(stored_pixel(226, 50 + row), kWhite) << "stem, row " << row;
    }
    EXPECT_EQ(stored_pixel(226, 67), kWhite) << "dot";
    EXPECT_EQ(stored_pixel(226, 66), kRed) << "gap between stem and dot";
    for (std::uint32_t column = 0; column < 14; ++column) {
        EXPECT_EQ(stored_pixel(220 + column, 69), kBlack) << "base, column " << column;
    }
    EXPECT_EQ(stored_pixel(220, 50), kGrey);
    EXPECT_EQ((sim::Rgb{red_data, green_data, blue_data}), kGrey) << "last pixel leaves grey";
}

TEST_F(Bitmaps, GlyphCellBytesAreRedGreenBlueInMemory) {
    const unsigned char cell[] = {1, 2, 3, 4, 5, 6};
    TFT_IMAGE_DISPLAY_CHAR(0, 0, 2, 1, cell);
    EXPECT_EQ(bus_runs(board.display.cycles()).at(0).data, (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST_F(Bitmaps, ZeroSizes) {
    TFT_IMAGE_DISPLAY(0, 0, 14, 0, arrow3.data());
    EXPECT_TRUE(board.display.cycles().empty());
    // No columns: each row is addressed and given no pixel, for images and glyph cells alike.
    const unsigned char cell[] = {9, 9, 9};
    TFT_IMAGE_DISPLAY_CHAR(0, 0, 0, 3, cell);
    TFT_IMAGE_DISPLAY(0, 10, 0, 2, arrow3.data());
    const auto runs = bus_runs(board.display.cycles());
    ASSERT_EQ(runs.size(), 5u);
    for (const auto& run : runs) {
        EXPECT_TRUE(run.data.empty());
    }
    EXPECT_EQ(runs[3].address, 7200u) << "row 10 of a 720-byte pitch";
}

}  // namespace
