// Password management: the foreman password field, selected, with its value and the limits strip.
// The strip's figures are drawn before its labels, and the selection marker last, over the value
// field.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

constexpr Step kScreen13[] = {
    background(),                        // 1
    fill(2, 2, 236, 22, 2),              // 2  title bar
    sunken_box(2, 26, 170, 22),          // 3  selected item
    fill(174, 26, 64, 22, 1),            // 4  value field
    raised_box_outer(4, 272, 57, 22),    // 5  limits strip
    raised_box_outer(63, 272, 57, 22),   // 6
    raised_box_outer(122, 272, 57, 22),  // 7
    raised_box_outer(181, 272, 57, 22),  // 8
    fill(4, 296, 57, 22, 1),             // 9
    fill(63, 296, 57, 22, 1),            // 10
    fill(122, 296, 57, 22, 1),           // 11
    fill(181, 296, 57, 22, 1),           // 12
    text(47, 300, 1, 2, "0"),            // 13 strip figures
    text(106, 300, 1, 2, "0"),
    text(155, 300, 1, 2, "23"),
    text(205, 300, 1, 2, "----"),
    text(30, 276, 3, 1, "MIN"),  // 17 strip labels
    text(91, 276, 3, 1, "DEF"),
    text(145, 276, 3, 1, "MAX"),
    text(215, 276, 3, 1, "RD"),
    text(50, 6, 2, 1, "PASSWORD MANAGE"),    // 21 title
    text(10, 30, 5, 1, "FOREMAN PASSWORD"),  // 22
    text(225, 30, 1, 2, "0"),                // 23 value
    image(174, 26, Picture::Arrow),          // 24 selection marker over the value field
};

static_assert(fits_panel(kScreen13));
static_assert(count_of(kScreen13, Op::SunkenBox) == 1);
static_assert(count_of(kScreen13, Op::RaisedBoxOuter) == 4);
static_assert(count_of(kScreen13, Op::Fill) == 1 + 1 + 4);
static_assert(count_of(kScreen13, Op::Text) == 4 + 4 + 3);
static_assert(count_of(kScreen13, Op::Image) == 1);
static_assert(count_of(kScreen13, Op::Background) == 1);

}  // namespace

void screen_13_display() {
    layout::perform(kScreen13);
}
