// The system information screen: ten labelled rows, "HTS CODE:" selected, nine black value fields
// drawn after all labels (the separator row has none). The second row's box is drawn rectangle by
// rectangle with its left line at x = 1, one column left of its body.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

constexpr Step kScreen3[] = {
    background(),                       // 1
    fill(2, 2, 235, 22, 2),             // 2  title bar
    sunken_box_outer(2, 26, 139, 22),   // 3  selected item
    fill(2, 50, 139, 22, 5),            // 4  body
    fill(2, 72, 139, 1, 1),             // 5  bottom line
    fill(2, 50, 139, 1, 3),             // 6  top line
    fill(141, 50, 1, 22, 1),            // 7  right line
    fill(1, 50, 1, 22, 3),              // 8  left line, left of the body
    raised_box_outer(2, 74, 139, 22),   // 9
    raised_box_outer(2, 98, 139, 22),   // 10
    raised_box_outer(2, 122, 139, 22),  // 11
    raised_box_outer(2, 146, 139, 22),  // 12
    raised_box_outer(2, 170, 139, 22),  // 13
    raised_box_outer(2, 194, 139, 22),  // 14
    raised_box_outer(2, 218, 139, 22),  // 15
    raised_box_outer(2, 242, 139, 22),  // 16
    text(70, 8, 2, 1, "SYSTEM INFO"),   // 17
    text(63, 32, 5, 1, "HTS CODE:"),    // 18 selected item's label
    text(68, 56, 3, 1, "SERIAL N:"),
    text(23, 80, 3, 1, "FIRMWARE VER:"),
    text(74, 104, 3, 1, "USB VER:"),
    text(15, 128, 3, 1, "FIRMWARE DATE"),
    text(12, 152, 3, 1, "--------------------"),
    text(12, 176, 3, 1, "WORKING HOURS"),
    text(20, 200, 3, 1, "CALIBRATION H"),
    text(5, 224, 3, 1, "WEIGHT COUNTER"),
    text(24, 248, 3, 1, "CALIB.W.COUNT"),  // 27
    image(142, 26, Picture::Arrow),        // 28 selection marker, x = 142..155
    fill(155, 26, 83, 22, 1),  // 29 value fields; this one covers the marker's last column
    fill(155, 50, 83, 22, 1),
    fill(155, 74, 83, 22, 1),
    fill(155, 98, 83, 22, 1),
    fill(155, 122, 83, 22, 1),
    fill(155, 170, 83, 22, 1),  // 34 none for the separator row at y = 146
    fill(155, 194, 83, 22, 1),
    fill(155, 218, 83, 22, 1),
    fill(155, 242, 83, 22, 1),          // 37
    text(155, 32, 4, 1, "172-604-39"),  // 38
    text(185, 56, 4, 1, "123641"),
    text(207, 80, 4, 1, "1.02"),
    text(157, 104, 4, 1, "07.21KR83"),
    text(162, 128, 4, 1, "11/4/2019"),
    text(225, 176, 4, 1, "5"),
    text(200, 200, 4, 1, "2000"),
    text(226, 224, 4, 1, "7"),
    text(200, 248, 4, 1, "5000"),  // 46
};

static_assert(fits_panel(kScreen3));
// Ten label boxes: one sunken, eight raised, one of five rectangles; nine value fields; the title,
// ten labels and nine values; one marker.
static_assert(count_of(kScreen3, Op::SunkenBoxOuter) == 1);
static_assert(count_of(kScreen3, Op::RaisedBoxOuter) == 8);
static_assert(count_of(kScreen3, Op::Fill) == 1 + 5 + 9);
static_assert(count_of(kScreen3, Op::Text) == 1 + 10 + 9);
static_assert(count_of(kScreen3, Op::Image) == 1);
static_assert(count_of(kScreen3, Op::Background) == 1);

}  // namespace

void screen_3_display() {
    layout::perform(kScreen3);
}
