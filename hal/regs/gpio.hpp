// GPIO port registers (offsets from a port's base) and the port bases in port-index order.
#pragma once

#include <array>
#include <cstdint>

namespace hal::reg {

// Port bases by index A, B, C, D, E, F, G, H, J, K (there is no port I). Ports A..J answer on their
// APB aperture; port K has no APB aperture and is reached only at its AHB address.
inline constexpr std::array<std::uint32_t, 10> GPIO_PORT_BASES = {
    0x40004000, 0x40005000, 0x40006000, 0x40007000, 0x40024000,
    0x40025000, 0x40026000, 0x40027000, 0x4003D000, 0x40061000,
};

// 0x000..0x3FC: the data register, aliased; address bits 9:2 mask the pins an access touches.
inline constexpr std::uint32_t GPIO_DATA = 0x000;
inline constexpr std::uint32_t GPIO_DIR = 0x400;
inline constexpr std::uint32_t GPIO_AFSEL = 0x420;
inline constexpr std::uint32_t GPIO_DR2R = 0x500;
inline constexpr std::uint32_t GPIO_DR4R = 0x504;
inline constexpr std::uint32_t GPIO_DR8R = 0x508;
inline constexpr std::uint32_t GPIO_ODR = 0x50C;
inline constexpr std::uint32_t GPIO_PUR = 0x510;
inline constexpr std::uint32_t GPIO_PDR = 0x514;
inline constexpr std::uint32_t GPIO_DEN = 0x51C;
inline constexpr std::uint32_t GPIO_AMSEL = 0x528;
inline constexpr std::uint32_t GPIO_PCTL = 0x52C;

inline constexpr unsigned GPIO_PCTL_BITS_PER_PIN = 4;

}  // namespace hal::reg
