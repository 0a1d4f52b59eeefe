#include "firmware/app/main_state.hpp"

#include "firmware/startup/firmware_ram.hpp"

FIRMWARE_RAM unsigned char rtc_sec;
FIRMWARE_RAM unsigned char temp_char[5];
FIRMWARE_RAM std::uint32_t ui32SysClkFreq;
FIRMWARE_RAM volatile std::uint8_t rx_data;
