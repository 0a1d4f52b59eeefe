// The functions menu: six item boxes under the title bar, the last one, "SYSTEM INFO", selected.
// Each label starts where it ends near the right end of its box.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

constexpr Step kScreen2[] = {
    background(),                          // 1
    fill(2, 2, 235, 22, 2),                // 2  title bar
    raised_box_outer(2, 26, 178, 22),      // 3
    raised_box_outer(2, 50, 178, 22),      // 4
    raised_box_outer(2, 74, 178, 22),      // 5
    raised_box_outer(2, 98, 178, 22),      // 6
    raised_box_outer(2, 122, 178, 22),     // 7
    sunken_box_outer(2, 146, 178, 22),     // 8  selected item
    text(75, 6, 2, 1, "FUNCTIONS"),        // 9
    text(80, 32, 3, 1, "PRINT DATA"),      // 10
    text(64, 56, 3, 1, "RESET WEIGHT"),    // 11
    text(44, 80, 3, 1, "EDIT COMPONENT"),  // 12
    text(26, 104, 3, 1, "TEST/CALIBRATION"),
    text(14, 128, 3, 1, "PRINT DAILY REPORT"),
    text(76, 152, 5, 1, "SYSTEM INFO"),  // 15 selected item's label
    image(182, 146, Picture::Arrow),     // 16 selection marker, one grey column right of the box
};

static_assert(fits_panel(kScreen2));
// Five raised item boxes and the sunken selected one; the title and six labels; one marker.
static_assert(count_of(kScreen2, Op::RaisedBoxOuter) == 5);
static_assert(count_of(kScreen2, Op::SunkenBoxOuter) == 1);
static_assert(count_of(kScreen2, Op::Fill) == 1);
static_assert(count_of(kScreen2, Op::Text) == 1 + 6);
static_assert(count_of(kScreen2, Op::Image) == 1);
static_assert(count_of(kScreen2, Op::Background) == 1);

}  // namespace

void screen_2_display() {
    layout::perform(kScreen2);
}
