// Frame geometry of the controller's main layer and the drawing state shared by every drawing
// operation: the current colour (bus_cycles.hpp) and the row loop's counters.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kFrameWidth = 240;
inline constexpr std::uint32_t kFrameHeight = 320;
inline constexpr std::uint32_t kBytesPerPixel = 3;
inline constexpr std::uint32_t kRowPitch = kFrameWidth * kBytesPerPixel;  // 720 bytes

// Display address of pixel (x, y), in the 32-bit arithmetic of the chip.
constexpr std::uint32_t pixel_address(std::uint32_t x, std::uint32_t y) {
    return (x + kFrameWidth * y) * kBytesPerPixel;
}

extern std::uint32_t start_add;    // display address of the first pixel of the row being drawn
extern std::uint32_t height_loop;  // row counter of the running drawing loop
extern std::uint32_t width_loop;   // pixel counter within the row
