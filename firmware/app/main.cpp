// The start-up order and the endless display loop.
#include "firmware/app/board_setup.hpp"
#include "firmware/app/delays.hpp"
#include "firmware/board/system_clock.hpp"
#include "firmware/display/controller.hpp"
#include "firmware/display/fills.hpp"

int main() {
    mcu_clock_init();
    rtc_init();
    InitConsole();
    delay_ms(10000);
    display_init();
    delay_ms(1000);
    TFT_Init();
    TFT_SCREEN_CLEAR_FUNC();
    for (;;) {
        background_colour();
    }
}
