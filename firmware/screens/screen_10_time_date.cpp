// Setting time and date: five clock fields with their values, "HOURS" selected, and the limits
// strip (minimum, default, maximum and read-back figures) at the bottom.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

constexpr Step kScreen10[] = {
    background(),                        // 1
    fill(2, 2, 236, 22, 2),              // 2  title bar
    sunken_box(2, 26, 150, 22),          // 3  selected item
    raised_box(2, 50, 150, 22),          // 4
    raised_box(2, 74, 150, 22),          // 5
    raised_box(2, 98, 150, 22),          // 6
    raised_box(2, 122, 150, 22),         // 7
    image(154, 26, Picture::Arrow),      // 8  selection marker, between box and value field
    fill(170, 26, 68, 22, 1),            // 9  value fields
    fill(170, 50, 68, 22, 1),            // 10
    fill(170, 74, 68, 22, 1),            // 11
    fill(170, 98, 68, 22, 1),            // 12
    fill(170, 122, 68, 22, 1),           // 13
    raised_box_outer(4, 272, 57, 22),    // 14 limits strip
    raised_box_outer(63, 272, 57, 22),   // 15
    raised_box_outer(122, 272, 57, 22),  // 16
    raised_box_outer(181, 272, 57, 22),  // 17
    fill(4, 296, 57, 22, 1),             // 18
    fill(63, 296, 57, 22, 1),            // 19
    fill(122, 296, 57, 22, 1),           // 20
    fill(181, 296, 57, 22, 1),           // 21
    text(100, 30, 5, 1, "HOURS"),        // 22
    text(85, 56, 3, 1, "MINUTES"),
    text(110, 80, 3, 1, "YEAR"),
    text(97, 104, 3, 1, "MONTH"),
    text(120, 128, 3, 1, "DAY"),
    text(60, 6, 2, 1, "SET TIME/DATE"),  // 27 title
    text(30, 276, 3, 1, "MIN"),          // 28 strip labels
    text(91, 276, 3, 1, "DEF"),
    text(145, 276, 3, 1, "MAX"),
    text(215, 276, 3, 1, "RD"),
    text(225, 30, 1, 2, "5"),  // 32 values
    text(215, 54, 1, 2, "53"),
    text(215, 78, 1, 2, "19"),
    text(225, 102, 1, 2, "3"),
    text(215, 126, 1, 2, "19"),
    text(47, 300, 1, 2, "0"),  // 37 strip figures
    text(106, 300, 1, 2, "0"),
    text(155, 300, 1, 2, "23"),
    text(205, 300, 1, 2, "----"),  // 40
};

static_assert(fits_panel(kScreen10));
// Five item boxes with their value fields, and a strip of four outer boxes over four value fields.
static_assert(count_of(kScreen10, Op::SunkenBox) == 1);
static_assert(count_of(kScreen10, Op::RaisedBox) == 4);
static_assert(count_of(kScreen10, Op::RaisedBoxOuter) == 4);
static_assert(count_of(kScreen10, Op::Fill) == 1 + 5 + 4);
static_assert(count_of(kScreen10, Op::Text) == 5 + 1 + 4 + 5 + 4);
static_assert(count_of(kScreen10, Op::Image) == 1);
static_assert(count_of(kScreen10, Op::Background) == 1);

}  // namespace

void screen_10_display() {
    layout::perform(kScreen10);
}
