// Register offsets and bits of the microcontroller's peripherals, as the data sheet gives them, and
// the interrupt inputs the tests raise: written once here for every test that reaches a register
// by its address rather than through the code under test.
#pragma once

#include <cstdint>

namespace test_support {

namespace timer_reg {  // general-purpose timers
inline constexpr std::uint32_t kCfg = 0x000;
inline constexpr std::uint32_t kTamr = 0x004;
inline constexpr std::uint32_t kTbmr = 0x008;
inline constexpr std::uint32_t kCtl = 0x00C;
inline constexpr std::uint32_t kImr = 0x018;
inline constexpr std::uint32_t kRis = 0x01C;
inline constexpr std::uint32_t kMis = 0x020;
inline constexpr std::uint32_t kIcr = 0x024;
inline constexpr std::uint32_t kTailr = 0x028;
inline constexpr std::uint32_t kTbilr = 0x02C;
inline constexpr std::uint32_t kTav = 0x050;
}  // namespace timer_reg

namespace uart_reg {
inline constexpr std::uint32_t kDr = 0x000;
inline constexpr std::uint32_t kRsr = 0x004;
inline constexpr std::uint32_t kFr = 0x018;
inline constexpr std::uint32_t kIbrd = 0x024;
inline constexpr std::uint32_t kFbrd = 0x028;
inline constexpr std::uint32_t kLcrh = 0x02C;
inline constexpr std::uint32_t kCtl = 0x030;
inline constexpr std::uint32_t kIm = 0x038;
inline constexpr std::uint32_t kRis = 0x03C;
inline constexpr std::uint32_t kMis = 0x040;
inline constexpr std::uint32_t kIcr = 0x044;
inline constexpr std::uint32_t kCc = 0xFC8;
inline constexpr std::uint32_t kBusy = 1u << 3;  // FR: still sending
inline constexpr std::uint32_t k8N1 = 0x60;      // LCRH: 8 data bits, one stop, no parity
}  // namespace uart_reg

namespace i2c_reg {  // I2C master
inline constexpr std::uint32_t kMsa = 0x000;
inline constexpr std::uint32_t kMcs = 0x004;
inline constexpr std::uint32_t kMdr = 0x008;
inline constexpr std::uint32_t kMtpr = 0x00C;
inline constexpr std::uint32_t kMris = 0x014;
inline constexpr std::uint32_t kMicr = 0x01C;
inline constexpr std::uint32_t kMcr = 0x020;
inline constexpr std::uint32_t kMclkocnt = 0x024;
}  // namespace i2c_reg

// Interrupt inputs (vector position - 16).
inline constexpr unsigned kUart0Input = 5;
inline constexpr unsigned kTimer0AInput = 19;
inline constexpr unsigned kTimer1AInput = 21;

}  // namespace test_support
