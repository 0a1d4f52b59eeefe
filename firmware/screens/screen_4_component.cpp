// The component screen: header cells instead of a title bar, four component rows with a preset and
// a measured value, "WATER" selected, and the two totals at the bottom. Drawn row by row, each
// rectangle followed by its text. Every label box is drawn rectangle by rectangle, and their lines
// do not all lie in the same places.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

constexpr Step kScreen4[] = {
    background(),                     // 1
    fill(2, 2, 90, 22, 2),            // 2  header cells
    text(2, 6, 2, 1, "COMPONENT"),    // 3
    fill(94, 2, 65, 22, 2),           // 4
    text(100, 6, 2, 1, "PRESET"),     // 5
    fill(161, 2, 65, 22, 2),          // 6
    text(161, 6, 2, 1, "MEASURE"),    // 7
    fill(2, 26, 90, 22, 5),           // 8  "WATER", selected: body
    fill(2, 48, 90, 1, 3),            // 9  bottom line, below the body
    fill(91, 26, 1, 22, 3),           // 10 right line on the body's last column
    fill(2, 25, 90, 1, 1),            // 11 top line, above the body
    fill(2, 26, 1, 22, 1),            // 12 left line
    text(5, 31, 5, 1, "WATER"),       // 13
    fill(94, 26, 65, 22, 1),          // 14
    text(124, 29, 4, 2, "135"),       // 15
    fill(161, 26, 65, 22, 1),         // 16
    text(212, 29, 4, 2, "0"),         // 17
    image(226, 26, Picture::Arrow),   // 18 selection marker
    fill(2, 50, 90, 22, 5),           // 19 "CEMENT": body
    fill(2, 50, 90, 1, 3),            // 20 top line
    fill(2, 50, 1, 22, 3),            // 21 left line
    fill(2, 72, 90, 1, 1),            // 22 bottom line, below the body
    fill(91, 50, 1, 22, 1),           // 23 right line
    text(5, 55, 3, 1, "CEMENT"),      // 24
    fill(94, 50, 65, 22, 1),          // 25
    text(124, 55, 1, 2, "300"),       // 26 its cell reaches one row below the field
    fill(161, 50, 65, 22, 1),         // 27
    text(212, 53, 1, 2, "0"),         // 28
    fill(2, 74, 90, 22, 5),           // 29 "GRAVEL": body
    fill(2, 95, 90, 1, 1),            // 30 bottom line on the body's last row
    fill(91, 74, 1, 22, 1),           // 31 right line
    fill(2, 74, 90, 1, 3),            // 32 top line
    fill(2, 74, 1, 22, 3),            // 33 left line
    text(5, 79, 3, 1, "GRAVEL"),      // 34
    fill(94, 74, 65, 22, 1),          // 35
    text(114, 77, 1, 2, "1155"),      // 36
    fill(161, 74, 65, 22, 1),         // 37
    text(212, 77, 1, 2, "0"),         // 38
    fill(2, 98, 90, 22, 5),           // 39 "SAND": body
    fill(2, 98, 90, 1, 3),            // 40 top line
    fill(2, 98, 1, 22, 3),            // 41 left line
    fill(2, 120, 90, 1, 1),           // 42 bottom line, below the body
    fill(91, 99, 1, 22, 1),           // 43 right line, one row lower than the body
    text(5, 103, 3, 1, "SAND"),       // 44
    fill(94, 98, 65, 22, 1),          // 45
    text(124, 102, 1, 2, "710"),      // 46
    fill(161, 98, 65, 22, 1),         // 47
    text(212, 102, 1, 2, "0"),        // 48
    fill(2, 242, 117, 22, 2),         // 49 totals: header cells
    text(33, 247, 2, 1, "PRESET"),    // 50
    fill(121, 242, 117, 22, 2),       // 51
    text(148, 247, 2, 1, "MEASURE"),  // 52
    fill(2, 266, 117, 46, 1),         // 53 total fields
    text(44, 270, 1, 3, "135"),       // 54
    fill(121, 266, 117, 46, 1),       // 55
    text(212, 270, 1, 3, "0"),        // 56
};

static_assert(fits_panel(kScreen4));
// Three header cells, four label boxes of five rectangles with two value fields each, two total
// headers and two total fields; a text on each header, field and box; one marker.
static_assert(count_of(kScreen4, Op::Fill) == 3 + 4 * (5 + 2) + 2 + 2);
static_assert(count_of(kScreen4, Op::Text) == 3 + 4 * 3 + 2 + 2);
static_assert(count_of(kScreen4, Op::Image) == 1);
static_assert(count_of(kScreen4, Op::Background) == 1);
static_assert(count_of(kScreen4, Op::RaisedBox) + count_of(kScreen4, Op::SunkenBox) +
                  count_of(kScreen4, Op::RaisedBoxOuter) + count_of(kScreen4, Op::SunkenBoxOuter) ==
              0);

}  // namespace

void screen_4_display() {
    layout::perform(kScreen4);
}
