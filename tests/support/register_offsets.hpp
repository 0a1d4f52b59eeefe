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

namespace i2c_reg {  // MCR bits
inline constexpr std::uint32_t kMasterEnable = 0x10;
}  // namespace i2c_reg

namespace adc_reg {  // ADC with its sample sequencers 0..3
inline constexpr std::uint32_t kActss = 0x000;
inline constexpr std::uint32_t kIm = 0x008;
inline constexpr std::uint32_t kEmux = 0x014;
inline constexpr std::uint32_t kSspri = 0x020;
inline constexpr std::uint32_t kSsmux0 = 0x040;
inline constexpr std::uint32_t kSsctl0 = 0x044;
inline constexpr std::uint32_t kSsmux1 = 0x060;
inline constexpr std::uint32_t kSsctl1 = 0x064;
inline constexpr std::uint32_t kSsmux3 = 0x0A0;
inline constexpr std::uint32_t kSsctl3 = 0x0A4;
}  // namespace adc_reg

namespace sysctl_reg {  // system control: clock set-up and the modules' clock gates
inline constexpr std::uint32_t kBase = 0x400FE000;
inline constexpr std::uint32_t kRcc = 0x060;
inline constexpr std::uint32_t kRcc2 = 0x070;
inline constexpr std::uint32_t kRcgcTimer = 0x604;
inline constexpr std::uint32_t kRcgcGpio = 0x608;
inline constexpr std::uint32_t kRcgcUart = 0x618;
inline constexpr std::uint32_t kRcgcSsi = 0x61C;
inline constexpr std::uint32_t kRcgcI2c = 0x620;
inline constexpr std::uint32_t kRcgcAdc = 0x638;
}  // namespace sysctl_reg

// Interrupt inputs (vector position - 16).
inline constexpr unsigned kUart0Input = 5;
inline constexpr unsigned kTimer0AInput = 19;
inline constexpr unsigned kTimer1AInput = 21;

}  // namespace test_support
