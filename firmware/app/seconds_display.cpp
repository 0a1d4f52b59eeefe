#include "firmware/app/seconds_display.hpp"

#include "firmware/base/firmware_ram.hpp"
#include "firmware/display/text.hpp"
#include "firmware/rtc/clock_chip.hpp"

namespace {
constexpr std::uint32_t kX = 4;
constexpr std::uint32_t kY = 103;
constexpr unsigned char kBlackOnGrey = 3;
constexpr unsigned char kFont14 = 1;
}  // namespace

FIRMWARE_RAM unsigned char temp_char[5];

void show_seconds() {
    // Two decimal digits; a reading can reach 85 at most (a seconds register of 0x7F), still two.
    temp_char[0] = static_cast<unsigned char>('0' + (rtc_sec / 10u) % 10u);
    temp_char[1] = static_cast<unsigned char>('0' + rtc_sec % 10u);
    temp_char[2] = 0;
    string = temp_char;
    TFT_STRING_WRITE(kX, kY, kBlackOnGrey, kFont14);
}
