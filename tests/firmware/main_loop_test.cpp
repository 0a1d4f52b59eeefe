// The main loop end to end: the clock chip is set once and keeps running in simulated time, and the
// panel shows its seconds as two decimal digits at (4, 103) on the grey background.
#include <gtest/gtest.h>

#include <string>

#include "firmware/display/fills.hpp"
#include "firmware/display/text.hpp"
#include "firmware/rtc/clock_chip.hpp"
#include "tests/support/firmware_fixture.hpp"

namespace {

// The panel region of a two-digit text at (4, 103) in font 1: 14 rows, digits' widths summed.
std::vector<sim::Rgb> seconds_region(const sim::Board& board, int width) {
    std::vector<sim::Rgb> region;
    for (int y = 103; y < 117; ++y) {
        for (int x = 4; x < 4 + width; ++x) {
            region.push_back(board.display.pixel(x, y));
        }
    }
    return region;
}

int digits_width(const std::string& digits) {
    constexpr int kDigitWidths[] = {9, 8, 8, 9, 9, 9, 9, 8, 9, 9};  // font 1, "0".."9"
    return kDigitWidths[digits[0] - '0'] + kDigitWidths[digits[1] - '0'];
}

class MainLoop : public FirmwareTest {};

TEST_F(MainLoop, ShowsTheRunningSecondsInDecimal) {
    for (double seconds : {20.0, 45.0}) {
        sim::Board run_board;
        zero_firmware_ram();
        // End on a finished frame: the first rest of the display bus after the deadline.
        sim::run_until(run_board, sim::Clock::cycles_from_seconds(seconds), ResetISR,
                       sim::Settle{1600, sim::Clock::kHz});
        const std::uint8_t chip_seconds = run_board.clock_chip.register_value(0x00) & 0x7F;
        const unsigned chip = (chip_seconds >> 4) * 10u + (chip_seconds & 0x0Fu);
        // The last pass read the chip less than one frame (well under a second) before the end.
        EXPECT_TRUE(rtc_sec == chip || (rtc_sec + 1u) % 60u == chip)
            << "shown " << int{rtc_sec} << ", chip " << chip;
        const std::string digits = {static_cast<char>('0' + rtc_sec / 10),
                                    static_cast<char>('0' + rtc_sec % 10)};
        const int width = digits_width(digits);
        const auto shown = seconds_region(run_board, width);

        // The same two digits drawn by the string writer alone on a fresh grey panel.
        sim::Board reference;
        {
            sim::Attach attach_reference(reference);
            zero_firmware_ram();
            bring_up_display_bus();
            background_colour();
            string = reinterpret_cast<const unsigned char*>(digits.c_str());
            TFT_STRING_WRITE(4, 103, 3, 1);
        }
        std::vector<sim::Rgb> expected;
        for (int y = 103; y < 117; ++y) {
            for (int x = 4; x < 4 + width; ++x) {
                const std::uint32_t a = (static_cast<std::uint32_t>(x) + 240u * y) * 3u;
                expected.push_back({reference.display.memory_byte(a + 2),
                                    reference.display.memory_byte(a + 1),
                                    reference.display.memory_byte(a)});
            }
        }
        EXPECT_EQ(shown, expected) << "panel after " << seconds << " s shows \"" << digits << "\"";
        EXPECT_EQ(run_board.display.pixel(4 + width, 110), (sim::Rgb{144, 144, 144}));
        EXPECT_EQ(run_board.display.stats().violations.total(), 0u);
    }
}

TEST_F(MainLoop, LaterRunsShowLaterTime) {
    // The fixed time 11:01:32 is written once; 25 s more of running shows 25 s more on the chip.
    sim::Board short_run;
    zero_firmware_ram();
    sim::run_until(short_run, sim::Clock::cycles_from_seconds(20.0), ResetISR);
    const unsigned early = rtc_sec;
    sim::Board long_run;
    zero_firmware_ram();
    sim::run_until(long_run, sim::Clock::cycles_from_seconds(45.0), ResetISR);
    const unsigned late = rtc_sec;
    EXPECT_EQ((late + 60u - early) % 60u, 25u) << early << " then " << late;
    EXPECT_EQ(long_run.clock_chip.date_time_text().substr(0, 16), "2013-05-07 11:02");
}

}  // namespace
