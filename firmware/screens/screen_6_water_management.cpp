// The water management screen: three settings with their values, "WASHING MODE" selected. Each item
// box is drawn rectangle by rectangle: body, top, left, bottom, then the right line on the body's
// last column, so the box's top-right pixel takes the right line's colour. A warning triangle
// stands below the first value field, where no row is drawn; the third row sits two pixels lower
// than the row pitch.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

constexpr Step kScreen6[] = {
    background(),                             // 1
    fill(2, 2, 236, 22, 2),                   // 2  title bar
    text(50, 6, 2, 1, "WATER MANAGEMENT"),    // 3
    fill(2, 26, 150, 22, 5),                  // 4  "WASHING MODE", selected (sunken): body
    fill(2, 26, 150, 1, 1),                   // 5  top line
    fill(2, 26, 1, 22, 1),                    // 6  left line
    fill(2, 48, 150, 1, 3),                   // 7  bottom line, below the body
    fill(151, 26, 1, 22, 3),                  // 8  right line
    text(30, 32, 5, 1, "WASHING MODE"),       // 9
    fill(166, 26, 72, 22, 1),                 // 10 value field
    text(200, 28, 1, 2, "OFF"),               // 11
    image(152, 26, Picture::Arrow),           // 12 selection marker, between box and field
    image(220, 50, Picture::Triangle),        // 13
    fill(2, 98, 150, 22, 5),                  // 14 "WATER CHARGE" (raised): body
    fill(2, 98, 150, 1, 3),                   // 15 top line
    fill(2, 98, 1, 22, 3),                    // 16 left line
    fill(2, 120, 150, 1, 1),                  // 17 bottom line
    fill(151, 98, 1, 22, 1),                  // 18 right line
    text(30, 104, 3, 1, "WATER CHARGE"),      // 19
    fill(166, 98, 72, 22, 1),                 // 20 value field
    text(208, 102, 1, 2, "ON"),               // 21
    fill(2, 124, 150, 22, 5),                 // 22 "1st THRESHOLD [%]" (raised): body
    fill(2, 124, 150, 1, 3),                  // 23 top line
    fill(2, 124, 1, 22, 3),                   // 24 left line
    fill(2, 146, 150, 1, 1),                  // 25 bottom line
    fill(151, 124, 1, 22, 1),                 // 26 right line
    text(6, 130, 3, 1, "1st THRESHOLD [%]"),  // 27
    fill(166, 124, 72, 22, 1),                // 28 value field
    text(210, 128, 1, 2, "70"),               // 29
};

static_assert(fits_panel(kScreen6));
// Title bar, three boxes of five rectangles and their three value fields; the title, three labels
// and three values; the marker and the triangle.
static_assert(count_of(kScreen6, Op::Fill) == 19);
static_assert(count_of(kScreen6, Op::Text) == 7);
static_assert(count_of(kScreen6, Op::Image) == 2);
static_assert(count_of(kScreen6, Op::Background) == 1);

}  // namespace

void screen_6_display() {
    layout::perform(kScreen6);
}
