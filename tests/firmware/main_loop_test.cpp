// The main loop end to end: the clock chip is set once and keeps running in simulated time, and the
// panel shows its seconds as two decimal digits at (4, 103) on the grey background.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "firmware/display/fills.hpp"
#include "firmware/display/text.hpp"
#include "firmware/rtc/clock_chip.hpp"
#include "tests/support/display_memory.hpp"
#include "tests/support/firmware_fixture.hpp"

namespace {

int digits_width(const std::string& digits) {
    constexpr int kDigitWidths[] = {9, 8, 8, 9, 9, 9, 9, 8, 9, 9};  // font 1, "0".."9"
    return kDigitWidths[digits[0] - '0'] + kDigitWidths[digits[1] - '0'];
}

// What a run of the firmware from reset left: the seconds it showed, the chip's, the panel.
struct RunSeen {
    unsigned shown_seconds = 0;  // rtc_sec, what the last pass read and drew
    unsigned chip_seconds = 0;
    std::string chip_date_time;
    std::string digits;
    std::vector<sim::Rgb> seconds_region;  // (4, 103), the digits' width, 14 rows, as lit
    sim::Rgb right_of_digits;
    std::uint64_t violations = 0;
};

// The display bus at rest this long means a finished frame (the main loop rests while it reads the
// clock chip); a run's end or an observation waits for it after its moment, at most a second.
constexpr std::uint64_t kRestCycles = 1600;

// Calls `observe` once during a run, at the first moment from `cycle` on at which the display bus
// has rested kRestCycles (as sim::Settle ends a run), so that one run can be looked at twice.
void observe_on_finished_frame(sim::Board& board, std::uint64_t cycle,
                               std::function<void()> observe) {
    struct Check {
        sim::Board* board;
        std::uint64_t latest;
        std::function<void()> observe;
        void operator()() const {
            const std::uint64_t now = board->clock.now();
            const std::uint64_t rested = board->display.last_bus_activity() + kRestCycles;
            if (now >= rested || now >= latest) {
                observe();
                return;
            }
            board->clock.schedule_at(std::min(rested, latest), *this);
        }
    };
    board.clock.schedule_at(cycle, Check{&board, cycle + sim::Clock::kHz, std::move(observe)});
}

// One run of the whole firmware from reset to 50 s of simulated time, looked at on the finished
// frames after 20 s and after 50 s. It takes seconds of real time, so the suite runs it once for
// all its tests (one process: see tests/CMakeLists.txt).
class MainLoop : public FirmwareTest {
  protected:
    static void SetUpTestSuite() {
        sim::Board run_board;
        zero_firmware_ram();
        observe_on_finished_frame(run_board, sim::Clock::cycles_from_seconds(20.0),
                                  [&run_board] { record(run_board, runs_[20.0]); });
        sim::run_until(run_board, sim::Clock::cycles_from_seconds(50.0), ResetISR,
                       sim::Settle{kRestCycles, sim::Clock::kHz});
        record(run_board, runs_[50.0]);
        ASSERT_EQ(runs_.size(), 2u) << "the look at 20 s did not happen";
    }

    static void record(const sim::Board& run_board, RunSeen& seen) {
        seen.shown_seconds = rtc_sec;
        const std::uint8_t chip = run_board.clock_chip.register_value(0x00) & 0x7F;
        seen.chip_seconds = (chip >> 4) * 10u + (chip & 0x0Fu);
        seen.chip_date_time = run_board.clock_chip.date_time_text();
        seen.digits = {static_cast<char>('0' + rtc_sec / 10),
                       static_cast<char>('0' + rtc_sec % 10)};
        const int width = digits_width(seen.digits);
        for (int y = 103; y < 117; ++y) {
            for (int x = 4; x < 4 + width; ++x) {
                seen.seconds_region.push_back(run_board.display.pixel(x, y));
            }
        }
        seen.right_of_digits = run_board.display.pixel(4 + width, 110);
        seen.violations = run_board.display.stats().violations.total();
    }
    static void TearDownTestSuite() { runs_.clear(); }

    static inline std::map<double, RunSeen> runs_;
};

TEST_F(MainLoop, ShowsTheRunningSecondsInDecimal) {
    for (double seconds : {20.0, 50.0}) {
        const RunSeen& seen = runs_.at(seconds);
        // The last pass read the chip less than one frame (well under a second) before the end.
        EXPECT_TRUE(seen.shown_seconds == seen.chip_seconds ||
                    (seen.shown_seconds + 1u) % 60u == seen.chip_seconds)
            << "shown " << seen.shown_seconds << ", chip " << seen.chip_seconds;
        const int width = digits_width(seen.digits);

        // The same two digits drawn by the string writer alone on a fresh grey panel.
        sim::Board reference;
        {
            sim::Attach attach_reference(reference);
            zero_firmware_ram();
            bring_up_display_bus();
            background_colour();
            string = reinterpret_cast<const unsigned char*>(seen.digits.c_str());
            TFT_STRING_WRITE(4, 103, 3, 1);
        }
        const std::vector<sim::Rgb> expected = test_support::stored_pixels(
            reference.display, 4, 103, static_cast<std::uint32_t>(width), 14);
        EXPECT_EQ(seen.seconds_region, expected)
            << "panel after " << seconds << " s shows \"" << seen.digits << "\"";
        EXPECT_EQ(seen.right_of_digits, (sim::Rgb{144, 144, 144}));
        EXPECT_EQ(seen.violations, 0u);
    }
}

TEST_F(MainLoop, LaterInTheRunShowsLaterTime) {
    // The fixed time 11:01:32 is written once; 30 s more of the same run shows 30 s more on the
    // chip.
    const unsigned early = runs_.at(20.0).shown_seconds;
    const unsigned late = runs_.at(50.0).shown_seconds;
    EXPECT_EQ((late + 60u - early) % 60u, 30u) << early << " then " << late;
    EXPECT_EQ(runs_.at(50.0).chip_date_time.substr(0, 16), "2013-05-07 11:02");
}

}  // namespace
