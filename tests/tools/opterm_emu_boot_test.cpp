// The firmware image CI builds for the chip, booted from its reset vector on
// the simulated board: it gets through the start-up without a fault, drives the display bus without
// a protocol violation, paints the screen grey (144, 144, 144), shows the very frame the host build
// draws, and stays inside its 512-byte stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/app/seconds_display.hpp"
#include "firmware/app/start_up.hpp"
#include "firmware/display/fills.hpp"
#include "firmware/rtc/clock_chip.hpp"
#include "firmware/startup/startup.hpp"
#include "sim/board/board.hpp"
#include "sim/board/runner.hpp"
#include "tests/support/command_outcome.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"
#include "tests/tools/panel_difference.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/opterm-emu/commands.hpp"

namespace {

// The start-up waits about 17.8 s of simulated time before the first picture; one full-screen fill
// takes a fraction of a second after that.
constexpr double kBootSeconds = 19.0;
// The run ends at the start of the first repaint after the deadline, at most 1 s later.
constexpr std::uint64_t kLatestFinish = sim::Clock::kHz;

class TargetBoot : public emu_test::TargetImageTest {
  protected:
    static void SetUpTestSuite() {
        if (!emu_test::target_image_loaded()) {
            return;  // each test says why
        }
        std::string error;
        board_ = std::make_unique<sim::Board>();
        emulator_ = emulator::Emulator::create(*board_, image(), error);
        ASSERT_TRUE(emulator_) << error;
        emulator_->reset();
        repaint_ = emulator_->symbols().address_of("background_colour").value_or(0);
        end_ = emulator_->run_until(sim::Clock::cycles_from_seconds(kBootSeconds),
                                    {repaint_, kLatestFinish});
        boot_ended_at_ = board_->clock.now();
        stopped_at_ = emulator_->cpu().reg(UC_ARM_REG_PC);
        boot_panel_ = board_->display.panel_rgb();
        if (const auto reading = emulator_->symbols().address_of("rtc_sec")) {
            std::uint8_t byte = 0;
            if (emulator_->cpu().read(*reading, {&byte, 1})) {
                rtc_sec_at_end_ = byte;
            }
        }
    }
    static void TearDownTestSuite() {
        emulator_.reset();
        board_.reset();
    }
    void SetUp() override {
        TargetImageTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(emulator_) << "the image did not boot: see the suite's set-up above";
    }

    static inline std::unique_ptr<sim::Board> board_;
    static inline std::unique_ptr<emulator::Emulator> emulator_;
    static inline emulator::RunEnd end_ = emulator::RunEnd::Fault;
    static inline std::uint64_t boot_ended_at_ = 0;
    static inline std::uint32_t repaint_ = 0;
    static inline std::uint32_t stopped_at_ = 0;
    static inline std::vector<std::uint8_t> boot_panel_;  // as the run left it
    static inline std::optional<unsigned> rtc_sec_at_end_;
};

TEST_F(TargetBoot, RunsToTheDeadlineWithoutAFault) {
    std::ostringstream report;
    emulator_->write_fault_report(report);
    EXPECT_EQ(end_, emulator::RunEnd::Deadline) << report.str();
    const std::uint64_t deadline = sim::Clock::cycles_from_seconds(kBootSeconds);
    EXPECT_GE(boot_ended_at_, deadline);
    EXPECT_LT(boot_ended_at_, deadline + kLatestFinish);
    EXPECT_EQ(stopped_at_, repaint_) << "at the start of a repaint";
    EXPECT_EQ(board_->bus.counters().unmapped, 0u);
    EXPECT_EQ(board_->bus.counters().unclocked, 0u);
}

TEST_F(TargetBoot, DrivesTheDisplayBusCleanly) {
    const auto& stats = board_->display.stats();
    EXPECT_EQ(stats.violations.total(), 0u);
    EXPECT_GE(stats.pixels_written, 240u * 320u) << "at least one full screen";
}

TEST_F(TargetBoot, PaintsTheScreenGrey) {
    // Away from the seconds at (4, 103): the corners, the centre and the bottom row.
    const auto panel = board_->display.panel_rgb();
    const struct {
        int x, y;
    } points[] = {{0, 0}, {239, 0}, {0, 319}, {239, 319}, {120, 160}, {60, 300}};
    for (const auto& p : points) {
        const std::size_t at = (static_cast<std::size_t>(p.y) * 240 + p.x) * 3;
        EXPECT_EQ(panel[at], 144) << p.x << "," << p.y;
        EXPECT_EQ(panel[at + 1], 144) << p.x << "," << p.y;
        EXPECT_EQ(panel[at + 2], 144) << p.x << "," << p.y;
    }
}

// A finished frame: the seconds, black on grey at (4, 103) in the 14-pixel font, are on the panel
// (a run stopped mid-repaint may show the grey that covers them).
TEST_F(TargetBoot, ShowsTheSecondsInAFinishedFrame) {
    const auto panel = board_->display.panel_rgb();
    int black = 0;
    for (int y = 103; y < 103 + 14; ++y) {
        for (int x = 4; x < 4 + 2 * 10; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * 240 + x) * 3;
            black += panel[at] == 0 && panel[at + 1] == 0 && panel[at + 2] == 0 ? 1 : 0;
        }
    }
    EXPECT_GT(black, 0);
}

// The host build's main loop frame for a seconds reading: its start-up, the grey fill and the
// seconds.
unsigned g_host_seconds = 0;  // the runner takes a plain function as entry

std::vector<std::uint8_t> host_frame(unsigned seconds) {
    sim::Board board;
    g_host_seconds = seconds;
    const sim::RunEnd end = sim::run_until(board, sim::Clock::cycles_from_seconds(60), [] {
        zero_firmware_ram();
        start_up();
        background_colour();
        rtc_sec = static_cast<unsigned char>(g_host_seconds);
        show_seconds();
    });
    EXPECT_EQ(end, sim::RunEnd::Returned);
    return board.display.panel_rgb();
}

// Pixel for pixel what the host build draws. The run stopped as a repaint began, just after that
// repaint read the clock chip; the finished frame on the panel shows that reading or, had the
// seconds moved on in between, the one before.
TEST_F(TargetBoot, ShowsTheFrameTheHostBuildDraws) {
    ASSERT_TRUE(rtc_sec_at_end_) << "rtc_sec in the image";
    const unsigned reading = *rtc_sec_at_end_;
    ASSERT_LT(reading, 60u);
    const std::string same =
        test_support::panel_difference(host_frame(reading), boot_panel_, "host build", "image");
    if (same.empty()) {
        return;
    }
    const unsigned before = (reading + 59) % 60;
    const std::string earlier =
        test_support::panel_difference(host_frame(before), boot_panel_, "host build", "image");
    EXPECT_EQ(earlier, "") << "against the frame of " << before << " s; against that of " << reading
                           << " s, " << same;
}

TEST_F(TargetBoot, KeepsItsStackInsideTheFiveHundredAndTwelveBytes) {
    EXPECT_EQ(emulator_->stack_top(), 0x200017A0u);
    EXPECT_EQ(emulator_->stack_limit(), 0x200015A0u);
    EXPECT_GT(emulator_->stack_high_water(), 0u);
    EXPECT_LE(emulator_->stack_high_water(), 512u);
}

// After the start-up, the fill entered by its name paints exactly one screen: 240 x 320 pixels.
TEST_F(TargetBoot, EntersTheScreenFillByItsName) {
    const auto fill = emulator_->symbols().address_of("background_colour");
    ASSERT_TRUE(fill);
    const std::uint64_t pixels_before = board_->display.stats().pixels_written;
    EXPECT_EQ(emulator_->call(*fill, {}, board_->clock.now() + sim::Clock::cycles_from_seconds(2)),
              emulator::RunEnd::Returned);
    EXPECT_EQ(board_->display.stats().pixels_written - pixels_before, 240u * 320u);
    EXPECT_EQ(board_->display.stats().violations.total(), 0u);
}

// The command end to end: exit status 0 and the summary line of opterm-sim.
TEST(TargetRunCommand, BootsAndWritesThePanel) {
    const std::string path = emu_test::target_image();
    ASSERT_TRUE(emu_test::target_image_present(path));
    const test_support::ScratchFolder dir("opterm_emu_boot");
    const std::string png = (dir / "panel.png").string();
    const auto outcome = test_support::run_command(opterm_emu::run_main,
                                                   {"run", path, "--seconds", "0.5", "--png", png});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out.rfind("simulated 0.500 s in ", 0), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find(" 0 protocol violations;"), std::string::npos) << outcome.out;
    EXPECT_TRUE(std::filesystem::exists(png));
}

}  // namespace
