/*
 * Turns a table of drawing steps into calls on the display routines: perform walks the table from
 * first to last, and perform_step picks the routine from the op and passes it the fields that op
 * uses.
 */
#include "firmware/screens/layout.hpp"

#include "firmware/display/bitmaps.hpp"
#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/fills.hpp"
#include "firmware/display/images.hpp"
#include "firmware/display/text.hpp"
#include "firmware/screens/widgets.hpp"

namespace layout {

namespace {

void perform_step(const Step& step) {
    switch (step.op) {
        case Op::Background:
            background_colour();
            break;
        case Op::Fill:
            TFT_IMAGE_WRITE(step.x, step.y, step.w, step.h, step.colour);
            break;
        case Op::Text:
            // TFT_STRING_WRITE takes its text from this global and leaves it at the terminator, so
            // it must be set before each call.
            string = reinterpret_cast<const unsigned char*>(step.text);
            TFT_STRING_WRITE(step.x, step.y, step.colour, step.font);
            break;
        case Op::Image:
            TFT_IMAGE_DISPLAY(step.x, step.y, step.w, step.h,
                              step.picture == Picture::Arrow ? arrow3.data() : Triangle.data());
            break;
        case Op::Wait:
            Delay_ms(step.w);
            break;
        // The leading :: on the box calls matters: inside this namespace the plain name finds the
        // builder that only returns a Step, and nothing would be drawn.
        case Op::RaisedBox:
            ::raised_box(step.x, step.y, step.w, step.h);
            break;
        case Op::SunkenBox:
            ::sunken_box(step.x, step.y, step.w, step.h);
            break;
        case Op::RaisedBoxOuter:
            ::raised_box_outer(step.x, step.y, step.w, step.h);
            break;
        case Op::SunkenBoxOuter:
            ::sunken_box_outer(step.x, step.y, step.w, step.h);
            break;
    }
}

}  // namespace

// Later steps paint over earlier ones, so table order is part of the picture.
void perform(const Step* steps, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        perform_step(steps[i]);
    }
}

}  // namespace layout
