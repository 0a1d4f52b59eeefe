#include "firmware/app/start_up.hpp"

#include "firmware/app/board_setup.hpp"
#include "firmware/base/delays.hpp"
#include "firmware/board/system_clock.hpp"
#include "firmware/display/controller.hpp"

void start_up() {
    mcu_clock_init();
    rtc_init();
    InitConsole();
    delay_ms(10000);
    display_init();
    delay_ms(1000);
    TFT_Init();  // ends with a screen clear of its own
    TFT_SCREEN_CLEAR_FUNC();
}
