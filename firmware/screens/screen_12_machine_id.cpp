// The machine ID: one sunken field with its value; no selection marker.
#include "firmware/screens/layout.hpp"
#include "firmware/screens/screens.hpp"

namespace {

using namespace layout;

constexpr Step kScreen12[] = {
    background(),                         // 1
    fill(2, 2, 236, 22, 2),               // 2 title bar
    sunken_box(2, 26, 150, 22),           // 3
    fill(154, 26, 84, 22, 1),             // 4 value field
    text(60, 6, 2, 1, "SET MACHINE ID"),  // 5 title
    text(60, 30, 5, 1, "MACHINE ID"),     // 6
    text(168, 30, 1, 2, "000000"),        // 7 value
};

static_assert(fits_panel(kScreen12));
static_assert(count_of(kScreen12, Op::SunkenBox) == 1);
static_assert(count_of(kScreen12, Op::Fill) == 2);
static_assert(count_of(kScreen12, Op::Text) == 3);
static_assert(count_of(kScreen12, Op::Image) == 0);
static_assert(count_of(kScreen12, Op::Background) == 1);

}  // namespace

void screen_12_display() {
    layout::perform(kScreen12);
}
