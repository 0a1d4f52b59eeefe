// The keyboard test: ten key rows, the first nine with an "OK" box beside them; nothing selected.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

// Steps go in drawing order, so each box must precede the text that lies on it, or the box would
// cover the text. Row tops are 24 pixels apart from y = 26, so row 5 stands at 26 + 4 * 24 = 122,
// and the 22-pixel boxes leave a 2-pixel gap.
constexpr Step kScreen14[] = {
    background(),                        // 1
    fill(2, 2, 236, 22, 2),              // 2  title bar
    text(70, 6, 2, 1, "KEYBOARD TEST"),  // 3  title
    raised_box(2, 26, 120, 22),          // 4
    text(40, 32, 3, 1, "KEY 1"),
    raised_box(124, 26, 30, 22),
    text(130, 32, 3, 1, "OK"),
    raised_box(2, 50, 120, 22),  // 8
    text(40, 56, 3, 1, "KEY 2"),
    raised_box(124, 50, 30, 22),
    text(130, 56, 3, 1, "OK"),
    raised_box(2, 74, 120, 22),   // 12
    text(40, 78, 3, 1, "KEY 3"),  //    4 pixels below the row's top, not 6
    raised_box(124, 74, 30, 22),
    text(130, 78, 3, 1, "OK"),
    raised_box(2, 98, 120, 22),  // 16
    text(40, 104, 3, 1, "KEY 4"),
    raised_box(124, 98, 30, 22),
    text(130, 104, 3, 1, "OK"),
    raised_box(2, 122, 120, 22),  // 20
    text(40, 128, 3, 1, "KEY 5"),
    raised_box(124, 122, 30, 22),
    text(130, 128, 3, 1, "OK"),
    raised_box(2, 146, 120, 22),  // 24
    text(40, 152, 3, 1, "KEY 6"),
    raised_box(124, 146, 30, 22),
    text(130, 152, 3, 1, "OK"),
    raised_box(2, 170, 120, 22),  // 28
    text(40, 176, 3, 1, "KEY 7"),
    raised_box(124, 170, 30, 22),
    text(130, 176, 3, 1, "OK"),
    raised_box(2, 194, 120, 22),  // 32
    text(40, 200, 3, 1, "KEY 8"),
    raised_box(124, 194, 30, 22),
    text(130, 200, 3, 1, "OK"),
    raised_box(2, 218, 120, 22),  // 36
    text(40, 224, 3, 1, "KEY 9"),
    raised_box(124, 218, 30, 22),
    text(130, 224, 3, 1, "OK"),
    raised_box(2, 242, 120, 22),   // 40
    text(40, 248, 3, 1, "KEY C"),  // 41 no "OK" box on this row
};

// Checked at compile time, so a step moved off the panel stops the build.
static_assert(fits_panel(kScreen14));
// Ten key boxes, nine "OK" boxes.
static_assert(count_of(kScreen14, Op::RaisedBox) == 10 + 9);
// The other menus draw a selected item sunken, so zero here keeps every row unselected.
static_assert(count_of(kScreen14, Op::SunkenBox) == 0);
// Only the title bar is a plain rectangle; a box drawn as five fills would break this count.
static_assert(count_of(kScreen14, Op::Fill) == 1);
// Title, key labels and "OK" texts make 20; another row with an "OK" box adds two here and two
// raised boxes.
static_assert(count_of(kScreen14, Op::Text) == 1 + 10 + 9);
static_assert(count_of(kScreen14, Op::Image) == 0);
static_assert(count_of(kScreen14, Op::Background) == 1);

}  // namespace

void screen_14_display() {
    layout::perform(kScreen14);
}
