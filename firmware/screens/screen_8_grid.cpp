// Screen 8: an empty table grid without any text: a title bar and four header cells over ten rows
// of four item boxes, the second row selected (sunken, with the selection marker beside it).
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

constexpr Step kScreen8[] = {
    background(),               // 1
    fill(2, 2, 236, 22, 2),     // 2  title bar, no title
    fill(2, 26, 30, 22, 2),     // 3  header cells, no headings
    fill(34, 26, 30, 22, 2),    // 4
    fill(66, 26, 130, 22, 2),   // 5
    fill(198, 26, 40, 22, 2),   // 6
    raised_box(2, 50, 30, 22),  // 7
    raised_box(34, 50, 30, 22),
    raised_box(66, 50, 130, 22),
    raised_box(198, 50, 25, 22),
    sunken_box(2, 74, 30, 22),  // 11 selected row
    sunken_box(34, 74, 30, 22),
    sunken_box(66, 74, 130, 22),
    sunken_box(198, 74, 25, 22),
    image(225, 74, Picture::Arrow),  // 15 selection marker, two columns right of the row
    raised_box(2, 98, 30, 22),       // 16
    raised_box(34, 98, 30, 22),
    raised_box(66, 98, 130, 22),
    raised_box(198, 98, 25, 22),
    raised_box(2, 122, 30, 22),  // 20
    raised_box(34, 122, 30, 22),
    raised_box(66, 122, 130, 22),
    raised_box(198, 122, 25, 22),
    raised_box(2, 146, 30, 22),  // 24
    raised_box(34, 146, 30, 22),
    raised_box(66, 146, 130, 22),
    raised_box(198, 146, 25, 22),
    raised_box(2, 170, 30, 22),  // 28
    raised_box(34, 170, 30, 22),
    raised_box(66, 170, 130, 22),
    raised_box(198, 170, 25, 22),
    raised_box(2, 194, 30, 22),  // 32
    raised_box(34, 194, 30, 22),
    raised_box(66, 194, 130, 22),
    raised_box(198, 194, 25, 22),
    raised_box(2, 218, 30, 22),  // 36
    raised_box(34, 218, 30, 22),
    raised_box(66, 218, 130, 22),
    raised_box(198, 218, 25, 22),
    raised_box(2, 242, 30, 22),  // 40
    raised_box(34, 242, 30, 22),
    raised_box(66, 242, 130, 22),
    raised_box(198, 242, 25, 22),
    raised_box(2, 266, 30, 22),  // 44
    raised_box(34, 266, 30, 22),
    raised_box(66, 266, 130, 22),
    raised_box(198, 266, 25, 22),
};

static_assert(fits_panel(kScreen8));
// Forty boxes, four of them sunken; the title bar and four header cells.
static_assert(count_of(kScreen8, Op::RaisedBox) == 36);
static_assert(count_of(kScreen8, Op::SunkenBox) == 4);
static_assert(count_of(kScreen8, Op::Fill) == 5);
// Every box is five rectangles: 205 rectangles in all.
static_assert(count_of(kScreen8, Op::Fill) +
                  5 * (count_of(kScreen8, Op::RaisedBox) + count_of(kScreen8, Op::SunkenBox)) ==
              205);
static_assert(count_of(kScreen8, Op::Image) == 1);
static_assert(count_of(kScreen8, Op::Text) == 0);
static_assert(count_of(kScreen8, Op::Background) == 1);

}  // namespace

void screen_8_display() {
    layout::perform(kScreen8);
}
