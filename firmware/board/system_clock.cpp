#include "firmware/board/system_clock.hpp"

#include "firmware/app/main_state.hpp"
#include "hal/sysctl.hpp"

void mcu_clock_init() {
    SysCtlClockSet(SYSCTL_SYSDIV_1 | SYSCTL_USE_OSC | SYSCTL_OSC_INT);  // 0x07803810
    ui32SysClkFreq = SysCtlClockGet();
}
