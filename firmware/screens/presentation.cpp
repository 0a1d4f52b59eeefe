// The presentation: all seventeen operator screens in number order, each left standing for a fixed
// wait.
#include <cstdint>
#include <iterator>

#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/fills.hpp"
#include "firmware/screens/screens.hpp"

namespace {

constexpr void (*kScreens[])() = {
    screen_1_display,  screen_2_display,  screen_3_display,  screen_4_display,  screen_5_display,
    screen_6_display,  screen_7_display,  screen_8_display,  screen_9_display,  screen_10_display,
    screen_11_display, screen_12_display, screen_13_display, screen_14_display, screen_15_display,
    screen_16_display, screen_17_display,
};
static_assert(std::size(kScreens) == 17);

constexpr std::uint16_t kStanding = 10000;  // Delay_ms count after each screen

}  // namespace

void TFT_screen_display_func() {
    // The mix screen draws over a background it does not fill itself, and its highlight always
    // starts from the first row.
    background_colour();
    rows = 0;
    for (void (*screen)() : kScreens) {
        screen();
        Delay_ms(kStanding);
    }
}
