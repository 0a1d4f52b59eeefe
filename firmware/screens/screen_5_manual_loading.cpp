// The manual loading screen: a one-row component table and the loaded amount, every rectangle
// first, then every text. Both raised boxes are drawn rectangle by rectangle, their right line on
// the body's last column drawn after the top line.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

constexpr Step kScreen5[] = {
    background(),                          // 1
    fill(2, 2, 236, 22, 2),                // 2  title bar
    fill(2, 26, 90, 22, 2),                // 3  header cells
    fill(94, 26, 70, 22, 2),               // 4
    fill(166, 26, 72, 22, 2),              // 5
    fill(2, 50, 90, 22, 5),                // 6  "WATER": body
    fill(2, 50, 90, 1, 3),                 // 7  top line
    fill(2, 50, 1, 22, 3),                 // 8  left line
    fill(2, 72, 90, 1, 1),                 // 9  bottom line, below the body
    fill(91, 50, 1, 22, 1),                // 10 right line
    fill(94, 50, 70, 22, 1),               // 11 value fields
    fill(166, 50, 72, 22, 1),              // 12
    fill(2, 103, 170, 22, 5),              // 13 loaded amount: body
    fill(2, 103, 170, 1, 3),               // 14 top line
    fill(2, 103, 1, 22, 3),                // 15 left line
    fill(2, 125, 170, 1, 1),               // 16 bottom line, below the body
    fill(171, 103, 1, 22, 1),              // 17 right line
    fill(175, 103, 63, 22, 1),             // 18 value field
    text(55, 6, 2, 1, "MANUAL LOADING "),  // 19 the title ends with a space
    text(2, 30, 2, 1, "COMPONENT"),        // 20
    text(104, 30, 2, 1, "PRESET"),         // 21
    text(170, 30, 2, 1, "MEASURE"),        // 22
    text(5, 55, 3, 1, "WATER"),            // 23
    text(130, 53, 1, 2, "135"),            // 24
    text(224, 53, 1, 2, "0"),              // 25
    text(6, 108, 3, 1, "LOADED AMOUNT [KG]:"),
    text(204, 106, 4, 2, "135"),                   // 27
    text(6, 137, 3, 1, "OK: Confirm, ESC: Exit"),  // 28 on the background, no box
};

static_assert(fits_panel(kScreen5));
// Title bar, three header cells, two boxes of five rectangles, three value fields; the title, three
// headings, the row's label and two values, the loaded amount and its value, the prompt.
static_assert(count_of(kScreen5, Op::Fill) == 1 + 3 + 2 * 5 + 3);
static_assert(count_of(kScreen5, Op::Text) == 1 + 3 + 3 + 2 + 1);
static_assert(count_of(kScreen5, Op::Image) == 0);
static_assert(count_of(kScreen5, Op::Background) == 1);

}  // namespace

void screen_5_display() {
    layout::perform(kScreen5);
}
