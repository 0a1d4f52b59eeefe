// The device diagnostic menu: one entry per device of the terminal. The boxes stand where the first
// ten rows of the parameters menu stand, two of them drawn as five rectangles with the bottom line
// on the body's second-last row; the last box is sunken, yet its label and the absent marker are
// those of an unselected entry.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

constexpr Step kScreen15[] = {
    background(),                            // 1
    fill(2, 2, 236, 22, 2),                  // 2  title bar
    raised_box(2, 26, 180, 22),              // 3
    raised_box(2, 50, 180, 22),              // 4
    raised_box(2, 74, 180, 22),              // 5
    raised_box(2, 98, 180, 22),              // 6
    fill(2, 122, 180, 22, 5),                // 7  body
    fill(2, 142, 180, 1, 1),                 // 8  bottom line on the body's second-last row
    fill(181, 122, 1, 22, 1),                // 9  right line
    fill(2, 122, 180, 1, 3),                 // 10 top line
    fill(2, 122, 1, 22, 3),                  // 11 left line
    raised_box(2, 144, 180, 22),             // 12
    raised_box(2, 168, 180, 22),             // 13
    raised_box(2, 192, 180, 22),             // 14
    fill(2, 216, 180, 22, 5),                // 15 body
    fill(2, 236, 180, 1, 1),                 // 16 bottom line
    fill(181, 216, 1, 22, 1),                // 17 right line
    fill(2, 216, 180, 1, 3),                 // 18 top line
    fill(2, 216, 1, 22, 3),                  // 19 left line
    sunken_box(2, 238, 180, 22),             // 20
    text(50, 6, 2, 1, "DEVICE DIAGNOSTIC"),  // 21 title
    text(96, 32, 3, 1, "SET CLOCK"),
    text(115, 54, 3, 1, "DISPLAY"),
    text(101, 80, 3, 1, "KEYBOARD"),
    text(68, 104, 3, 1, "ANALOG INPUT"),
    text(68, 126, 3, 1, "DIGITAL INPUT"),
    text(120, 150, 3, 1, "OUTPUT"),
    text(120, 174, 3, 1, "EEPROM"),
    text(130, 196, 3, 1, "FLASH"),
    text(60, 220, 3, 1, "USB DOWNLOAD"),
    text(114, 244, 3, 1, "CAN BUS"),  // 31
};

static_assert(fits_panel(kScreen15));
// Ten item boxes: seven raised and one sunken widget, two boxes of five rectangles.
static_assert(count_of(kScreen15, Op::RaisedBox) == 7);
static_assert(count_of(kScreen15, Op::SunkenBox) == 1);
static_assert(count_of(kScreen15, Op::Fill) == 1 + 2 * 5);
static_assert(count_of(kScreen15, Op::Text) == 1 + 10);
static_assert(count_of(kScreen15, Op::Image) == 0);
static_assert(count_of(kScreen15, Op::Background) == 1);

}  // namespace

void screen_15_display() {
    layout::perform(kScreen15);
}
