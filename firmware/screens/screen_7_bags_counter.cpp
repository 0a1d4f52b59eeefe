// The bags counter screen: a one-row table (cement and its target), two instruction lines and the
// way out. Nothing is selected. The row's raised box is drawn rectangle by rectangle, its bottom
// line on the body's last row and its right line one column right of the body.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

constexpr Step kScreen7[] = {
    background(),                       // 1
    fill(2, 2, 236, 22, 2),             // 2  title bar
    fill(2, 26, 96, 22, 2),             // 3  header cell "COMPONENT"
    fill(2, 50, 95, 22, 5),             // 4  "CEMENT": body
    fill(2, 71, 95, 1, 1),              // 5  bottom line on the body's last row
    fill(97, 50, 1, 22, 1),             // 6  right line, right of the body
    fill(2, 50, 95, 1, 3),              // 7  top line
    fill(2, 50, 1, 22, 3),              // 8  left line
    fill(101, 26, 70, 22, 2),           // 9  header cell "TARGET"
    fill(101, 50, 70, 22, 1),           // 10 value field
    text(75, 6, 2, 1, "BAGS COUNTER"),  // 11
    text(4, 30, 2, 1, "COMPONENT"),     // 12
    text(135, 54, 1, 2, "300"),         // 13
    text(107, 30, 2, 1, "TARGET"),      // 14
    text(4, 54, 3, 1, "CEMENT"),        // 15
    text(2, 100, 3, 1, "-Make sure bucket is empty:"),
    text(2, 140, 3, 1, "-Lowers slowly the boom:"),
    text(10, 270, 3, 1, "ESC to abort"),  // 18
};

static_assert(fits_panel(kScreen7));
// Title bar, two header cells, one box of five rectangles, one value field; no selection marker.
static_assert(count_of(kScreen7, Op::Fill) == 1 + 2 + 5 + 1);
static_assert(count_of(kScreen7, Op::Text) == 8);
static_assert(count_of(kScreen7, Op::Image) == 0);
static_assert(count_of(kScreen7, Op::Background) == 1);

}  // namespace

void screen_7_display() {
    layout::perform(kScreen7);
}
