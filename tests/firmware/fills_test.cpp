// Filled rectangles and the background: addresses, bytes and the current-colour rules.
#include <gtest/gtest.h>

#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/fills.hpp"
#include "firmware/display/frame.hpp"
#include "tests/support/bus_runs.hpp"
#include "tests/support/firmware_fixture.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

class Fills : public FirmwareTest {
  protected:
    void SetUp() override {
        bring_up_display_bus();
        board.display.record_cycles(true);
    }
    std::vector<BusRun> runs() const { return bus_runs(board.display.cycles()); }
};

TEST_F(Fills, SmallRectangleSendsOneAddressPerRowAndPaletteBytes) {
    TFT_IMAGE_WRITE(10, 2, 3, 2, 4);  // light blue (28, 141, 255)
    const auto sent = runs();
    ASSERT_EQ(sent.size(), 2u);
    const Bytes light_blue_row = {0xFF, 0x8D, 0x1C, 0xFF, 0x8D, 0x1C, 0xFF, 0x8D, 0x1C};
    EXPECT_EQ(sent[0].address, 1470u);
    EXPECT_EQ(sent[0].data, light_blue_row);
    EXPECT_EQ(sent[1].address, 2190u);
    EXPECT_EQ(sent[1].data, light_blue_row);
    EXPECT_EQ(stored_pixel(12, 3), (sim::Rgb{28, 141, 255}));
    EXPECT_EQ(stored_pixel(13, 3), (sim::Rgb{0, 0, 0})) << "nothing right of the rectangle";
}

TEST_F(Fills, PaletteIndexesOneToFive) {
    const sim::Rgb expected[] = {
        {0, 0, 0}, {0, 0, 255}, {255, 255, 255}, {28, 141, 255}, {144, 144, 144}};
    background_colour();
    for (unsigned char index = 1; index <= 5; ++index) {
        TFT_IMAGE_WRITE(index * 10u, 0, 1, 1, index);
        EXPECT_EQ(stored_pixel(index * 10u, 0), expected[index - 1]) << "index " << int{index};
    }
}

TEST_F(Fills, IndexOutsidePaletteDrawsInTheLastColour) {
    struct Case {
        void (*before)();
        unsigned char index;
        sim::Rgb expected;
    };
    const Case cases[] = {
        {[] { background_colour(); }, 0, {144, 144, 144}},
        {[] { background_colour(); }, 6, {144, 144, 144}},
        {[] { TFT_IMAGE_WRITE(0, 0, 1, 1, 2); }, 0, {0, 0, 255}},
        {[] { TFT_IMAGE_WRITE(0, 0, 1, 1, 2); }, 6, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        c.before();
        TFT_IMAGE_WRITE(100, 100, 2, 2, c.index);
        EXPECT_EQ(stored_pixel(101, 101), c.expected) << "index " << int{c.index};
    }
}

TEST_F(Fills, ZeroSizes) {
    TFT_IMAGE_WRITE(5, 5, 4, 0, 2);
    EXPECT_TRUE(board.display.cycles().empty()) << "height 0 sends nothing";
    EXPECT_EQ(blue_data, 255) << "but the colour is still set";

    TFT_IMAGE_WRITE(5, 5, 0, 2, 3);
    const auto sent = runs();
    ASSERT_EQ(sent.size(), 2u) << "width 0 sends one address per row";
    EXPECT_TRUE(sent[0].data.empty());
    EXPECT_EQ(sent[1].address, sent[0].address + 720);
}

// What a rectangle leaves of the row loop's state: start_add one row below the area, the counters
// at their ends, add0..add2 the bytes of the last row's address (2190 = 0x00088E); with no row,
// start_add at the area's top.
TEST_F(Fills, RectangleLeavesTheRowLoopStateBehind) {
    TFT_IMAGE_WRITE(10, 2, 3, 2, 4);
    EXPECT_EQ(start_add, 2190u + 720u);
    EXPECT_EQ(height_loop, 2u);
    EXPECT_EQ(width_loop, 3u);
    EXPECT_EQ((Bytes{add0, add1, add2}), (Bytes{0x8E, 0x08, 0x00}));

    TFT_IMAGE_WRITE(5, 5, 4, 0, 2);
    EXPECT_EQ(start_add, (5u + 240u * 5u) * 3u);
    EXPECT_EQ(height_loop, 0u);
}

TEST_F(Fills, BackgroundAndFullScreenFillCoverEveryPixel) {
    background_colour();
    const auto grey = runs();
    ASSERT_EQ(grey.size(), 320u);
    for (std::size_t row = 0; row < grey.size(); ++row) {
        ASSERT_EQ(grey[row].address, row * 720);
        ASSERT_EQ(grey[row].data, Bytes(720, 0x90));
    }
    EXPECT_EQ(red_data, 144);

    board.display.clear_cycles();
    TFT_IMAGE_WRITE(0, 0, 240, 320, 1);
    for (std::uint32_t address = 0; address < 230400; ++address) {
        ASSERT_EQ(board.display.memory_byte(address), 0) << "address " << address;
    }
    EXPECT_EQ(runs().back().address, 319u * 720u);
    EXPECT_EQ(board.display.stats().violations.total(), 0u);
}

}  // namespace
