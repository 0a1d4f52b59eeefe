// GPIO: pin modes, alternate-function routing and the masked data register.
#pragma once

#include <cstdint>

#include "hal/platform.hpp"

inline constexpr std::uint32_t GPIO_PORTA_BASE = 0x40004000;
inline constexpr std::uint32_t GPIO_PORTB_BASE = 0x40005000;
inline constexpr std::uint32_t GPIO_PORTD_BASE = 0x40007000;
inline constexpr std::uint32_t GPIO_PORTE_BASE = 0x40024000;
inline constexpr std::uint32_t GPIO_PORTG_BASE = 0x40026000;
inline constexpr std::uint32_t GPIO_PORTH_BASE = 0x40027000;
inline constexpr std::uint32_t GPIO_PORTK_BASE = 0x40061000;

inline constexpr std::uint8_t GPIO_PIN_0 = 0x01;
inline constexpr std::uint8_t GPIO_PIN_1 = 0x02;
inline constexpr std::uint8_t GPIO_PIN_2 = 0x04;
inline constexpr std::uint8_t GPIO_PIN_3 = 0x08;
inline constexpr std::uint8_t GPIO_PIN_4 = 0x10;
inline constexpr std::uint8_t GPIO_PIN_5 = 0x20;
inline constexpr std::uint8_t GPIO_PIN_6 = 0x40;
inline constexpr std::uint8_t GPIO_PIN_7 = 0x80;

// Alternate-function routing codes for GPIOPinConfigure: bits 31:16 port index (A = 0 .. K = 9),
// bits 15:8 the pin's shift in GPIOPCTL (4 x pin), bits 7:0 the function number.
inline constexpr std::uint32_t GPIO_PA0_U0RX = 0x00000001;
inline constexpr std::uint32_t GPIO_PA1_U0TX = 0x00000401;
inline constexpr std::uint32_t GPIO_PB2_I2C0SCL = 0x00010803;
inline constexpr std::uint32_t GPIO_PB3_I2C0SDA = 0x00010C03;
inline constexpr std::uint32_t GPIO_PD0_SSI1CLK = 0x00030002;
inline constexpr std::uint32_t GPIO_PD2_SSI1RX = 0x00030802;
inline constexpr std::uint32_t GPIO_PD3_SSI1TX = 0x00030C02;
inline constexpr std::uint32_t GPIO_PE4_I2C2SCL = 0x00041003;
inline constexpr std::uint32_t GPIO_PE5_I2C2SDA = 0x00041403;

void GPIOPinTypeGPIOOutput(std::uint32_t port, std::uint8_t pins);
void GPIOPinTypeGPIOInput(std::uint32_t port, std::uint8_t pins);
void GPIOPinTypeUART(std::uint32_t port, std::uint8_t pins);
void GPIOPinTypeI2C(std::uint32_t port, std::uint8_t pins);     // data pin: open drain
void GPIOPinTypeI2CSCL(std::uint32_t port, std::uint8_t pins);  // clock pin: push-pull
void GPIOPinTypeSSI(std::uint32_t port, std::uint8_t pins);
void GPIOPinConfigure(std::uint32_t pin_config);

// The data register is aliased 256 times: address bits 9:2 are the mask of pins a write changes and
// a read returns. A write is therefore one store, inlined so that the compiler sees port and mask.
inline void GPIOPinWrite(std::uint32_t port, std::uint8_t pins, std::uint8_t value) {
    mmio::write32(port + (static_cast<std::uint32_t>(pins) << 2), value);
}

inline std::int32_t GPIOPinRead(std::uint32_t port, std::uint8_t pins) {
    return static_cast<std::int32_t>(mmio::read32(port + (static_cast<std::uint32_t>(pins) << 2)));
}
