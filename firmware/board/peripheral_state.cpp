#include "firmware/board/peripheral_state.hpp"

#include "firmware/base/firmware_ram.hpp"

FIRMWARE_RAM volatile std::uint32_t temp_var;
FIRMWARE_RAM volatile std::uint32_t temp_var_timer1;
FIRMWARE_RAM volatile std::uint8_t rx_data;
