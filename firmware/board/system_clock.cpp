/*
 * Switches the clock before reading it back, so the recorded frequency reflects the new setting.
 */
#include "firmware/board/system_clock.hpp"

#include "firmware/base/firmware_ram.hpp"
#include "hal/sysctl.hpp"

FIRMWARE_RAM std::uint32_t ui32SysClkFreq;

void mcu_clock_init() {
    SysCtlClockSet(SYSCTL_SYSDIV_1 | SYSCTL_USE_OSC | SYSCTL_OSC_INT);  // 0x07803810
    ui32SysClkFreq = SysCtlClockGet();
}
