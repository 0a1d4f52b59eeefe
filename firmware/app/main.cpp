// The start-up and the endless loop: read the clock chip, repaint the background, show the seconds.
#include "firmware/app/seconds_display.hpp"
#include "firmware/app/start_up.hpp"
#include "firmware/display/fills.hpp"
#include "firmware/rtc/clock_chip.hpp"

int main() {
    start_up();
    for (;;) {
        rtc_run();
        background_colour();
        show_seconds();
    }
}
