// The start-up from the reset entry, observed from the board: the order of the set-ups, the waits
// between them, and the grey panel of the main loop.
#include <gtest/gtest.h>

#include <optional>

#include "firmware/board/system_clock.hpp"
#include "tests/support/firmware_fixture.hpp"
#include "tests/support/register_offsets.hpp"

namespace {

namespace sysctl_reg = test_support::sysctl_reg;

constexpr std::uint32_t kRcc = sysctl_reg::kBase + sysctl_reg::kRcc;
constexpr std::uint32_t kRcgcGpio = sysctl_reg::kBase + sysctl_reg::kRcgcGpio;
constexpr std::uint32_t kI2c2 = 0x40022000;
constexpr std::uint32_t kUart0 = 0x4000C000;
constexpr std::uint32_t kPortA = 0x40004000;
constexpr std::uint32_t kPortK = 0x40061000;

// First and last times (in seconds) at which the firmware touched something.
struct Moments {
    std::optional<double> clock_set, first_i2c2, first_uart0, last_uart0;
    std::optional<double> port_g_on, port_k_on;
    std::optional<double> reset_released, first_controller_cycle;
};

class Startup : public FirmwareTest {
  protected:
    Moments run_for(double seconds) {
        Moments m;
        auto now = [this] { return sim::Clock::seconds(board.clock.now()); };
        auto first = [&](std::optional<double>& moment) {
            if (!moment) {
                moment = now();
            }
        };
        std::uint32_t gpio_gates = 0;
        board.bus.set_observer([&](const sim::Bus::Access& a) {
            if (!a.write) {
                return;
            }
            if (a.address == kRcc) {
                first(m.clock_set);
            } else if (a.address >= kI2c2 && a.address < kI2c2 + 0x1000) {
                first(m.first_i2c2);
            } else if (a.address >= kUart0 && a.address < kUart0 + 0x1000) {
                first(m.first_uart0);
                m.last_uart0 = now();
            } else if (a.address == kRcgcGpio) {
                const std::uint32_t opened = a.value & ~gpio_gates;
                gpio_gates = a.value;
                if (opened & (1u << 6))
                    first(m.port_g_on);
                if (opened & (1u << 9))
                    first(m.port_k_on);
            } else if (a.address == kPortA + (0x40u << 2) && a.value == 0xFF) {
                first(m.reset_released);
            } else if (a.address < kPortK + 0x400 && a.address >= kPortK && m.reset_released) {
                first(m.first_controller_cycle);
            }
        });
        sim::run_until(board, sim::Clock::cycles_from_seconds(seconds), ResetISR);
        board.bus.set_observer(nullptr);
        return m;
    }
};

TEST_F(Startup, StepsRunInOrderWithTheirWaits) {
    const Moments m = run_for(16.5);
    ASSERT_TRUE(m.clock_set && m.first_i2c2 && m.first_uart0 && m.port_g_on && m.port_k_on &&
                m.reset_released && m.first_controller_cycle);
    EXPECT_EQ(ui32SysClkFreq, 16000000u);
    EXPECT_LT(*m.clock_set, *m.first_i2c2) << "the clock is set before the clock chip's bus";
    EXPECT_LT(*m.first_i2c2, *m.first_uart0) << "the clock chip's bus before the console";
    // Ten seconds after the console the display bus is set up, each port 100 ms after the last.
    EXPECT_NEAR(*m.port_g_on - *m.last_uart0, 10.0, 0.01);
    EXPECT_NEAR(*m.port_k_on - *m.port_g_on, 0.1, 0.01);
    // Port A (already on for the console) is enabled again, then PA7, PG0..7, PK0..3 and PA6 are
    // set up, each step followed by 100 ms: nine steps after port K.
    EXPECT_NEAR(*m.reset_released - *m.port_k_on, 0.9, 0.01);
    // A second after the reset line is released the controller sees its first cycle.
    EXPECT_NEAR(*m.first_controller_cycle - *m.reset_released, 1.0, 0.01);
    EXPECT_FALSE(board.processor_parked);
}

TEST_F(Startup, MainLoopPaintsTheWholePanelGreyUnderTheSeconds) {
    // End on a finished frame: the first rest of the display bus after 20 s.
    sim::run_until(board, sim::Clock::cycles_from_seconds(20.0), ResetISR,
                   sim::Settle{1600, 16000000});
    const auto& display = board.display;
    EXPECT_TRUE(display.panel_on());
    EXPECT_EQ(display.stats().status_reads, 2u) << "two screen clears";
    EXPECT_EQ(display.stats().register_writes, 39u) << "35 set-up writes and two per screen clear";
    EXPECT_GE(display.stats().pixels_written, 76800u) << "at least one whole frame";
    // Two digits of font 1 at (4, 103): at most 18 pixels wide, 14 rows high.
    auto in_seconds = [](int x, int y) { return x >= 4 && x < 22 && y >= 103 && y < 117; };
    int black = 0;
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 240; ++x) {
            const sim::Rgb pixel = display.pixel(x, y);
            if (in_seconds(x, y)) {
                black += pixel == sim::Rgb{0, 0, 0} ? 1 : 0;
            } else {
                ASSERT_EQ(pixel, (sim::Rgb{144, 144, 144})) << x << "," << y;
            }
        }
    }
    EXPECT_GT(black, 20) << "the seconds are drawn in black";
    EXPECT_EQ(display.stats().violations.total(), 0u);
    EXPECT_EQ(board.bus.counters().unmapped, 0u);
    EXPECT_EQ(board.bus.counters().unclocked, 0u);
}

}  // namespace
