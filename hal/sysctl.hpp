// System control: clock set-up, peripheral clock gates and the calibrated busy wait.
#pragma once

#include <cstdint>

// Peripheral identifiers: bits 15:8 select the RCGCx/PRx register (offset from 0x600 / 0xA00),
// bits 7:0 the module's bit in it.
inline constexpr std::uint32_t SYSCTL_PERIPH_TIMER0 = 0xF0000400;
inline constexpr std::uint32_t SYSCTL_PERIPH_TIMER1 = 0xF0000401;
inline constexpr std::uint32_t SYSCTL_PERIPH_GPIOA = 0xF0000800;
inline constexpr std::uint32_t SYSCTL_PERIPH_GPIOB = 0xF0000801;
inline constexpr std::uint32_t SYSCTL_PERIPH_GPIOC = 0xF0000802;
inline constexpr std::uint32_t SYSCTL_PERIPH_GPIOD = 0xF0000803;
inline constexpr std::uint32_t SYSCTL_PERIPH_GPIOE = 0xF0000804;
inline constexpr std::uint32_t SYSCTL_PERIPH_GPIOF = 0xF0000805;
inline constexpr std::uint32_t SYSCTL_PERIPH_GPIOG = 0xF0000806;
inline constexpr std::uint32_t SYSCTL_PERIPH_GPIOH = 0xF0000807;
inline constexpr std::uint32_t SYSCTL_PERIPH_GPIOJ = 0xF0000808;
inline constexpr std::uint32_t SYSCTL_PERIPH_GPIOK = 0xF0000809;
inline constexpr std::uint32_t SYSCTL_PERIPH_UART0 = 0xF0001800;
inline constexpr std::uint32_t SYSCTL_PERIPH_SSI1 = 0xF0001C01;
inline constexpr std::uint32_t SYSCTL_PERIPH_I2C0 = 0xF0002000;
inline constexpr std::uint32_t SYSCTL_PERIPH_I2C2 = 0xF0002002;
inline constexpr std::uint32_t SYSCTL_PERIPH_ADC0 = 0xF0003800;

// SysCtlClockSet configuration flags (RCC field layout).
inline constexpr std::uint32_t SYSCTL_SYSDIV_1 = 0x07800000;
inline constexpr std::uint32_t SYSCTL_USE_OSC = 0x00003800;
inline constexpr std::uint32_t SYSCTL_OSC_INT = 0x00000010;

void SysCtlClockSet(std::uint32_t config);
std::uint32_t SysCtlClockGet();
// Spins three processor cycles per count; `count` must be at least 1.
void SysCtlDelay(std::uint32_t count);
void SysCtlPeripheralEnable(std::uint32_t peripheral);
bool SysCtlPeripheralReady(std::uint32_t peripheral);
