// The presentation of all seventeen screens, watched from outside: its waits as silences on the
// register bus, the panel during each, and the mix screen's globals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/fills.hpp"
#include "firmware/display/images.hpp"
#include "firmware/screens/screens.hpp"
#include "tests/support/bus_silences.hpp"
#include "tests/support/display_memory.hpp"
#include "tests/support/firmware_fixture.hpp"
#include "tests/support/image_pixels.hpp"

namespace {

using test_support::PanelFrame;

// True when the 14 x 22 pixels at (x, y) are the image arrow3, the selection marker.
bool marker_at(const PanelFrame& frame, int x, int y) {
    return test_support::shows_image(frame, x, y, arrow3);
}

void (*const kAllScreens[])() = {
    screen_1_display,  screen_2_display,  screen_3_display,  screen_4_display,  screen_5_display,
    screen_6_display,  screen_7_display,  screen_8_display,  screen_9_display,  screen_10_display,
    screen_11_display, screen_12_display, screen_13_display, screen_14_display, screen_15_display,
    screen_16_display, screen_17_display,
};

class Presentation : public FirmwareTest {
  protected:
    using Recorder = test_support::SilenceRecorder<PanelFrame>;

    void SetUp() override {
        bring_up_display_bus();
        pass_ = test_support::delay_pass_cycles(board);
    }

    std::vector<Recorder::Silence> run_presentation() {
        Recorder recorder(board, 100 * pass_, [this] { return PanelFrame(board.display); });
        TFT_screen_display_func();
        return recorder.finish();
    }

    std::uint64_t pass_ = 0;
};

// Screens 2..17 each fill the background first, so each one drawn alone on a fresh board is what
// the presentation must show while it waits after that screen.
PanelFrame screen_alone(int number) {
    sim::Board board;
    sim::Attach attach(board);
    zero_firmware_ram();
    mcu_clock_init();
    display_init();
    kAllScreens[number - 1]();
    return PanelFrame(board.display);
}

TEST_F(Presentation, SeventeenWaitsOneAfterEachScreen) {
    TFT_IMAGE_WRITE(0, 0, 240, 320, 4);  // light blue: something that must not survive
    rows = 4;                            // whatever an earlier run left behind
    const auto silences = run_presentation();
    EXPECT_EQ(rows, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(highlight_row, 6u);

    // The mix screen's own waits (its highlight cycle), then its last wait and the presentation's
    // wait after it back to back, then one Delay_ms(10000) after each of screens 2 to 17, the last
    // one up to the return.
    const std::uint64_t mix_waits[] = {3001 + 10001, 10001, 10001, 10001, 10001, 10001, 1001,
                                       10001,        10001, 10001, 10001, 10001, 10001, 1001};
    const std::size_t mix_count = std::size(mix_waits);
    ASSERT_EQ(silences.size(), mix_count + 1 + 16);
    for (std::size_t i = 0; i < mix_count; ++i) {
        EXPECT_EQ(silences[i].cycles, mix_waits[i] * pass_) << "mix screen wait " << i;
    }
    EXPECT_EQ(silences[mix_count].cycles, (10001 + 10001) * pass_)
        << "the mix screen's last wait, then the presentation's";

    const PanelFrame& table = silences.front().seen;
    const bool light_blue_left =
        std::any_of(table.pixels().begin(), table.pixels().end(), [](const sim::Rgb& p) {
            return p == sim::Rgb{28, 141, 255};
        });
    EXPECT_FALSE(light_blue_left) << "the mix screen is drawn over a fresh background";
    // The first highlight step lights row 1 (marker at y = 74), not the row after a stale count.
    EXPECT_TRUE(marker_at(silences[1].seen, 226, 74)) << "rows is 0 when the mix screen starts";
    EXPECT_FALSE(marker_at(silences[1].seen, 226, 170));
    EXPECT_TRUE(marker_at(silences[mix_count].seen, 226, 194))
        << "the mix screen stands with row 6 highlighted";

    for (int screen = 2; screen <= 17; ++screen) {
        const auto& silence = silences[mix_count + static_cast<std::size_t>(screen) - 1];
        EXPECT_EQ(silence.cycles, 10001 * pass_) << "after screen " << screen;
        EXPECT_TRUE(silence.seen == screen_alone(screen))
            << "the panel while the presentation waits after screen " << screen
            << " is that screen alone, nothing of the one before";
    }
}

}  // namespace
