// The calibration menu: seven calibration tasks, "BOOMANGLE CALIB" selected.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

// Boxes are 24 rows apart: 22 for the body, one for the line below it and one spare, as in 26 + 22
// + 1 = 49 before the next box at 50. Each label starts 4 rows into its box, which centres its
// 14-row cell. Moving the selection means changing the sunken box, text colour 5 and the marker's
// row together.
constexpr Step kScreen11[] = {
    background(),                           // 1
    fill(2, 2, 236, 22, 2),                 // 2  title bar
    sunken_box(2, 26, 180, 22),             // 3  selected item
    raised_box(2, 50, 180, 22),             // 4
    raised_box(2, 74, 180, 22),             // 5
    raised_box(2, 98, 180, 22),             // 6
    raised_box(2, 122, 180, 22),            // 7
    raised_box(2, 146, 180, 22),            // 8
    raised_box(2, 170, 180, 22),            // 9
    image(184, 26, Picture::Arrow),         // 10 selection marker
    text(70, 6, 2, 1, "CALIBRATION"),       // 11 title
    text(38, 30, 5, 1, "BOOMANGLE CALIB"),  // 12 selected item's label
    text(44, 54, 3, 1, "PROXIMITY CALIB"),
    text(35, 78, 3, 1, "TILT CALIBRATION"),
    text(32, 102, 3, 1, "TARE CALIBRATION"),
    text(33, 126, 3, 1, "GAIN CALIBRATION"),
    text(102, 150, 3, 1, "MOISTURE"),
    text(35, 174, 3, 1, "CALIBRATION INFO"),  // 18
};

static_assert(fits_panel(kScreen11));
// Seven item boxes, all widgets, the first sunken.
static_assert(count_of(kScreen11, Op::SunkenBox) == 1);
// A new menu item changes this count and the text count below, or the build stops.
static_assert(count_of(kScreen11, Op::RaisedBox) == 6);
static_assert(count_of(kScreen11, Op::Fill) == 1);
static_assert(count_of(kScreen11, Op::Text) == 1 + 7);
static_assert(count_of(kScreen11, Op::Image) == 1);
static_assert(count_of(kScreen11, Op::Background) == 1);

}  // namespace

void screen_11_display() {
    // The array overload supplies the step count, so the table can grow without a change here.
    layout::perform(kScreen11);
}
