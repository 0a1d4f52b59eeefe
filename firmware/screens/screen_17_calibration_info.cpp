// Calibration information: ten recorded calibration figures with their values, the first selected.
// Every box is drawn as five rectangles, the right line after the top line, so each box's top-right
// pixel takes the right line's colour; the second box's left line stands one column left of its
// body.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

constexpr Step kScreen17[] = {
    background(),                           // 1
    fill(2, 2, 235, 22, 2),                 // 2  title bar, one pixel narrower than elsewhere
    fill(2, 26, 150, 22, 5),                // 3  body of the selected item, sunken colours
    fill(2, 48, 150, 1, 3),                 // 4  bottom line
    fill(2, 26, 150, 1, 1),                 // 5  top line
    fill(151, 26, 1, 22, 3),                // 6  right line
    fill(2, 26, 1, 22, 1),                  // 7  left line
    fill(2, 50, 150, 22, 5),                // 8  body
    fill(2, 72, 150, 1, 1),                 // 9  bottom line
    fill(2, 50, 150, 1, 3),                 // 10 top line
    fill(151, 50, 1, 22, 1),                // 11 right line
    fill(1, 50, 1, 22, 3),                  // 12 left line, outside the body
    fill(2, 74, 150, 22, 5),                // 13
    fill(2, 96, 150, 1, 1),                 // 14
    fill(2, 74, 150, 1, 3),                 // 15
    fill(151, 74, 1, 22, 1),                // 16
    fill(2, 74, 1, 22, 3),                  // 17
    fill(2, 98, 150, 22, 5),                // 18
    fill(2, 120, 150, 1, 1),                // 19
    fill(2, 98, 150, 1, 3),                 // 20
    fill(151, 98, 1, 22, 1),                // 21
    fill(2, 98, 1, 22, 3),                  // 22
    fill(2, 122, 150, 22, 5),               // 23
    fill(2, 144, 150, 1, 1),                // 24
    fill(2, 122, 150, 1, 3),                // 25
    fill(151, 122, 1, 22, 1),               // 26
    fill(2, 122, 1, 22, 3),                 // 27
    fill(2, 146, 150, 22, 5),               // 28
    fill(2, 168, 150, 1, 1),                // 29
    fill(2, 146, 150, 1, 3),                // 30
    fill(151, 146, 1, 22, 1),               // 31
    fill(2, 146, 1, 22, 3),                 // 32
    fill(2, 170, 150, 22, 5),               // 33
    fill(2, 192, 150, 1, 1),                // 34
    fill(2, 170, 150, 1, 3),                // 35
    fill(151, 170, 1, 22, 1),               // 36
    fill(2, 170, 1, 22, 3),                 // 37
    fill(2, 194, 150, 22, 5),               // 38
    fill(2, 216, 150, 1, 1),                // 39
    fill(2, 194, 150, 1, 3),                // 40
    fill(151, 194, 1, 22, 1),               // 41
    fill(2, 194, 1, 22, 3),                 // 42
    fill(2, 218, 150, 22, 5),               // 43
    fill(2, 240, 150, 1, 1),                // 44
    fill(2, 218, 150, 1, 3),                // 45
    fill(151, 218, 1, 22, 1),               // 46
    fill(2, 218, 1, 22, 3),                 // 47
    fill(2, 242, 150, 22, 5),               // 48
    fill(2, 264, 150, 1, 1),                // 49
    fill(2, 242, 150, 1, 3),                // 50
    fill(151, 242, 1, 22, 1),               // 51
    fill(2, 242, 1, 22, 3),                 // 52
    text(50, 8, 2, 1, "CALIBRATION INFO"),  // 53 title
    text(23, 32, 5, 1, "CALIB.REQU.DATE"),  // 54 selected item's label
    text(63, 56, 3, 1, "CALIB.DATE"),
    text(63, 80, 3, 1, "CALIB.HOUR"),
    text(30, 104, 3, 1, "SAMPLE WEIGHT"),
    text(30, 128, 3, 1, "BOOM ANG.OFFS"),
    text(30, 152, 3, 1, "PROXIMITY ANG"),
    text(34, 176, 3, 1, "PROXIMITY DIS"),
    text(42, 200, 3, 1, "TILT SENS.DIS"),
    text(36, 224, 3, 1, "TILT.FR.OFFSET"),
    text(47, 248, 3, 1, "WEIGHT GAIN"),  // 63
    image(152, 26, Picture::Arrow),      // 64 selection marker
    fill(167, 26, 71, 22, 1),            // 65 value fields
    fill(167, 50, 71, 22, 1),
    fill(167, 74, 71, 22, 1),
    fill(167, 98, 71, 22, 1),
    fill(167, 122, 71, 22, 1),
    fill(167, 146, 71, 22, 1),
    fill(167, 170, 71, 22, 1),
    fill(167, 194, 71, 22, 1),
    fill(167, 218, 71, 22, 1),
    fill(167, 242, 71, 22, 1),    // 74
    text(190, 30, 4, 1, "----"),  // 75 values
    text(168, 56, 4, 1, "00/00/00"),
    text(195, 80, 4, 1, "00:00"),
    text(226, 104, 4, 1, "0"),
    text(226, 128, 4, 1, "0"),
    text(196, 152, 4, 1, "-1872"),
    text(226, 176, 4, 1, "0"),
    text(226, 200, 4, 1, "1"),
    text(192, 224, 4, 1, "-4483"),
    text(198, 248, 4, 1, "5600"),  // 84
};

static_assert(fits_panel(kScreen17));
// Title bar, ten boxes of five rectangles, ten value fields; no widget.
static_assert(count_of(kScreen17, Op::Fill) == 1 + 10 * 5 + 10);
static_assert(count_of(kScreen17, Op::RaisedBox) + count_of(kScreen17, Op::SunkenBox) == 0);
static_assert(count_of(kScreen17, Op::Text) == 1 + 10 + 10);
static_assert(count_of(kScreen17, Op::Image) == 1);
static_assert(count_of(kScreen17, Op::Background) == 1);

}  // namespace

void screen_17_display() {
    layout::perform(kScreen17);
}
