// Display controller set-up: the register sequence from reset to a running panel, the power modes
// and the main-layer start address.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kRegPowerMode = 0x060804;
inline constexpr std::uint32_t kRegMainLayerStartLow = 0x060842;
inline constexpr std::uint32_t kRegMainLayerStartHigh = 0x060844;

void TFT_Init();
// Mode 0 = power-save mode 0, 1 = power-save mode 1, 2 = normal mode.
void TFT_SET_PSM0_0R_PSM1_OR_NMM_SEQUENCE(unsigned int mode);
void TFT_Display_Area_for_main_layer(std::uint32_t main_layer_str_add);
void TFT_SCREEN_CLEAR_FUNC();
