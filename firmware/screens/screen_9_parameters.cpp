// The parameters menu: twelve parameter groups, "SET MACHINE ID" selected. Four of the item boxes
// are drawn as five rectangles with their bottom line on the body's second-last row, so twelve rows
// fit below the title bar.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

constexpr Step kScreen9[] = {
    background(),                     // 1
    fill(2, 2, 236, 22, 2),           // 2  title bar
    raised_box(2, 26, 180, 22),       // 3
    raised_box(2, 50, 180, 22),       // 4
    raised_box(2, 74, 180, 22),       // 5
    raised_box(2, 98, 180, 22),       // 6
    fill(2, 122, 180, 22, 5),         // 7  body
    fill(2, 142, 180, 1, 1),          // 8  bottom line on the body's second-last row
    fill(181, 122, 1, 22, 1),         // 9  right line
    fill(2, 122, 180, 1, 3),          // 10 top line
    fill(2, 122, 1, 22, 3),           // 11 left line
    raised_box(2, 144, 180, 22),      // 12
    raised_box(2, 168, 180, 22),      // 13
    raised_box(2, 192, 180, 22),      // 14
    fill(2, 216, 180, 22, 5),         // 15 body
    fill(2, 236, 180, 1, 1),          // 16 bottom line
    fill(181, 216, 1, 22, 1),         // 17 right line
    fill(2, 216, 180, 1, 3),          // 18 top line
    fill(2, 216, 1, 22, 3),           // 19 left line
    sunken_box(2, 238, 180, 22),      // 20 selected item
    fill(2, 262, 180, 22, 5),         // 21 body
    fill(2, 282, 180, 1, 1),          // 22 bottom line
    fill(181, 262, 1, 22, 1),         // 23 right line
    fill(2, 262, 180, 1, 3),          // 24 top line
    fill(2, 262, 1, 22, 3),           // 25 left line
    fill(2, 284, 180, 22, 5),         // 26 body
    fill(2, 304, 180, 1, 1),          // 27 bottom line
    fill(181, 284, 1, 22, 1),         // 28 right line
    fill(2, 284, 180, 1, 3),          // 29 top line
    fill(2, 284, 1, 22, 3),           // 30 left line
    text(75, 6, 2, 1, "PARAMETERS"),  // 31
    text(60, 32, 3, 1, "BOOM PRESSURE"),
    text(85, 54, 3, 1, "BOOM ANGLE"),
    text(92, 80, 3, 1, "TILT ANGLE"),
    text(73, 104, 3, 1, "FLOW METERS"),
    text(106, 126, 3, 1, "MOISTURE"),
    text(63, 150, 3, 1, "DRUM & MIXING"),
    text(93, 174, 3, 1, "WEIGHTING"),
    text(35, 196, 3, 1, "CALIBRATION REQU"),
    text(60, 220, 3, 1, "SET TIME/DATE"),
    text(60, 244, 5, 1, "SET MACHINE ID"),  // 41 selected item's label
    text(33, 266, 3, 1, "CHANGE PASSWORD"),
    text(65, 288, 3, 1, "BAGS COUNTER"),  // 43
    image(184, 238, Picture::Arrow),      // 44 selection marker
};

static_assert(fits_panel(kScreen9));
// Twelve item boxes: seven raised and one sunken widget, four boxes of five rectangles; title bar.
static_assert(count_of(kScreen9, Op::RaisedBox) == 7);
static_assert(count_of(kScreen9, Op::SunkenBox) == 1);
static_assert(count_of(kScreen9, Op::Fill) == 1 + 4 * 5);
static_assert(count_of(kScreen9, Op::Text) == 1 + 12);
static_assert(count_of(kScreen9, Op::Image) == 1);
static_assert(count_of(kScreen9, Op::Background) == 1);

}  // namespace

void screen_9_display() {
    layout::perform(kScreen9);
}
