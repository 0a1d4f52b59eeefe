#include "firmware/board/peripheral_state.hpp"

#include "firmware/startup/firmware_ram.hpp"

FIRMWARE_RAM volatile std::uint32_t temp_var;
FIRMWARE_RAM volatile std::uint32_t temp_var_timer1;
