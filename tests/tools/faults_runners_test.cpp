// Each fault of --fault in both runners: the firmware compiled for the host (opterm-sim) and the
// real image (opterm-emu) meet the same faulty board, end within bounds, and show the fault the
// same way. Each case is a short window of simulated time where the fault shows: the clock chip's
// register read, a FRAM or flash access after the SSI set-up, the panel's first fill, the first
// half second of the UART, a power cut in the middle of a set-up or of a sector erase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/png_picture.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"
#include "tools/opterm-emu/commands.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

namespace fs = std::filesystem;

enum class FaultRunner { Sim, Emu };

std::string fault_runner_name(FaultRunner runner) {
    return runner == FaultRunner::Sim ? "opterm-sim" : "opterm-emu";
}

// Runs `command` with `args` in the runner (the image named after the command for opterm-emu).
test_support::CommandOutcome run_fault_in(FaultRunner runner, const std::string& command,
                                          std::vector<std::string> args) {
    if (runner == FaultRunner::Emu) {
        args.insert(args.begin(), emu_test::target_image());
    }
    args.insert(args.begin(), command);
    return test_support::run_command(
        runner == FaultRunner::Sim ? opterm_sim::run_main : opterm_emu::run_main, args);
}

struct RunnerFaultCase {
    const char* name;
    const char* fault;  // "" for the healthy board the case compares with
    const char* command;
    std::vector<std::string> args;  // {png} stands for a picture in the scratch folder
    int status;
    const char* shows;         // a line (or the start of one) on standard output or, failing, error
    bool black_panel = false;  // with {png}: the whole picture is black, or not one pixel is
};

const std::vector<RunnerFaultCase>& fault_cases() {
    static const std::vector<RunnerFaultCase> cases = {
        // The hour register, written as 0x8B (11 o'clock in 24-hour format) and read back; with
        // no answer the master's data register keeps the byte last put there, the register
        // number.
        {"rtc_healthy",
         "",
         "call",
         {"rtc_init,", "WriteRtcTime", "11", "1", "32,", "read_1208", "2"},
         0,
         "read_1208(2) = 0x8B"},
        {"rtc_absent",
         "rtc-absent",
         "call",
         {"rtc_init,", "WriteRtcTime", "11", "1", "32,", "read_1208", "2"},
         0,
         "read_1208(2) = 0x02"},
        {"i2c2_stuck_low",
         "i2c2-stuck-low",
         "call",
         {"rtc_init,", "WriteRtcTime", "11", "1", "32,", "read_1208", "2"},
         0,
         "read_1208(2) = 0x02"},
        // I2C0 is set up and never used for a transfer: the set-up ends as on a healthy bus.
        {"i2c0_absent", "i2c0-absent", "call", {"Init_I2C0"}, 0, "Init_I2C0()"},
        // A FRAM that is not there reads as the released line; a protected one keeps its zeros.
        {"fram_absent",
         "fram-absent",
         "call",
         {"Init_SSI1,", "write_memory_fram", "0x10", "0xA5,", "read_memory_fram", "0x10"},
         0,
         "read_memory_fram(0x10) = 0xFF"},
        {"fram_write_protected",
         "fram-write-protected",
         "call",
         {"Init_SSI1,", "write_memory_fram", "0x10", "0xA5,", "read_memory_fram", "0x10"},
         0,
         "read_memory_fram(0x10) = 0x00"},
        // A flash that is not there reads all ones, its status too: BUSY for good, like a stuck
        // chip. The erase waits out the sector erase's longest time (0.4 s) and says unfinished.
        {"flash_absent",
         "flash-absent",
         "call",
         {"Init_SSI1,", "write_memory_winbond", "0x100", "0x5A,", "read_memory_winbond", "0x100"},
         0,
         "read_memory_winbond(0x100) = 0xFF"},
        {"flash_stuck_busy",
         "flash-stuck-busy",
         "call",
         {"Init_SSI1,", "erase_memory_winbond", "0", "0x20"},
         0,
         "erase_memory_winbond(0, 0x20) = 0xAA"},
        // The panel switched on (power mode 2) and filled grey: a healthy controller shows the
        // grey, an absent one shows nothing.
        {"display_healthy",
         "",
         "call",
         {"--png", "{png}", "display_init,", "TFT_SET_PSM0_0R_PSM1_OR_NMM_SEQUENCE", "2,",
          "background_colour"},
         0,
         "background_colour()",
         false},
        {"display_absent",
         "display-absent",
         "call",
         {"--png", "{png}", "display_init,", "TFT_SET_PSM0_0R_PSM1_OR_NMM_SEQUENCE", "2,",
          "background_colour"},
         0,
         "background_colour()",
         true},
        // The firmware does not read UART0 during its start-up: the noise fills the 16-byte FIFO,
        // the rest is lost to it.
        {"uart_noise",
         "uart-noise",
         "run",
         {"--seconds", "0.5", "--png", "{png}"},
         0,
         "UART0 with noise: "},
        {"power_cut_run",
         "power-cut@0.25",
         "run",
         {"--seconds", "2", "--png", "{png}"},
         3,
         "the board lost power at 0.250 s simulated"},
        {"power_cut_call",
         "power-cut@1",
         "call",
         {"Init_SSI1,", "write_memory_fram", "0x10", "0xA5"},
         3,
         "call: Init_SSI1(): the board lost power at 1.000 s simulated"},
        {"power_cut_after_the_calls",
         "power-cut@5",
         "call",
         {"Init_SSI1"},
         0,
         "the power cut did not come: the calls ended at "},
    };
    return cases;
}

// "UART0 with noise: 40 bytes sent, 40 arrived, 16 received (7 with a framing error), ..."
std::uint64_t count_before_word(const std::string& line, const std::string& word) {
    const std::size_t at = line.find(word);
    if (at == std::string::npos || at < 2) {
        return 0;
    }
    std::size_t start = at - 1;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(line[start - 1])) != 0) {
        --start;
    }
    return std::stoull(line.substr(start, at - 1 - start));
}

using FaultCaseParam = std::tuple<FaultRunner, std::size_t>;

class FaultInRunners : public ::testing::TestWithParam<FaultCaseParam> {};

TEST_P(FaultInRunners, ShowsAndEnds) {
    const auto [runner, index] = GetParam();
    const RunnerFaultCase& c = fault_cases()[index];
    if (runner == FaultRunner::Emu) {
        ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    }
    const test_support::ScratchFolder scratch("opterm-faults");
    const std::string png = (scratch / "panel.png").string();
    std::vector<std::string> args;
    if (*c.fault != '\0') {
        args = {"--fault", c.fault};
    }
    for (const std::string& arg : c.args) {
        args.push_back(arg == "{png}" ? png : arg);
    }
    const auto outcome = run_fault_in(runner, c.command, args);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    const std::string& shown =
        c.status == 3 && c.command == std::string("call") ? outcome.err : outcome.out;
    const std::string expected = c.status == 3 && c.command == std::string("call")
                                     ? fault_runner_name(runner) + " " + c.shows
                                     : c.shows;
    EXPECT_NE(shown.find(expected), std::string::npos) << shown;
    if (*c.fault != '\0') {
        const std::string fault_name =
            std::string(c.fault).substr(0, std::string(c.fault).find('@'));
        EXPECT_NE(outcome.out.find("faults: " + fault_name), std::string::npos) << outcome.out;
    }
    if (std::string(c.fault) == "uart-noise") {
        const std::string line = outcome.out.substr(outcome.out.find(c.shows));
        const std::uint64_t sent = count_before_word(line, "bytes sent");
        EXPECT_GT(sent, 16u) << line;
        EXPECT_EQ(count_before_word(line, "received"), 16u) << line;  // the FIFO's depth
        EXPECT_GT(count_before_word(line, "with a framing error"), 0u) << line;
        EXPECT_EQ(count_before_word(line, "lost to a full FIFO") + 16, sent) << line;
    }
    if (std::find(c.args.begin(), c.args.end(), "{png}") != c.args.end() &&
        c.command == std::string("call")) {
        const auto picture = test_support::read_png(png);
        ASSERT_TRUE(picture.ok) << picture.error;
        std::size_t black = 0;
        for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
            black += picture.rgb[i] == 0 && picture.rgb[i + 1] == 0 && picture.rgb[i + 2] == 0;
        }
        EXPECT_EQ(black, c.black_panel ? picture.rgb.size() / 3 : 0u);
    }
}

std::string fault_case_name(const ::testing::TestParamInfo<FaultCaseParam>& info) {
    const auto [runner, index] = info.param;
    return std::string(runner == FaultRunner::Sim ? "sim_" : "emu_") + fault_cases()[index].name;
}

// cppcheck-suppress syntaxError ; valid: googletest allows the empty prefix
INSTANTIATE_TEST_SUITE_P(, FaultInRunners,
                         ::testing::Combine(::testing::Values(FaultRunner::Sim, FaultRunner::Emu),
                                            ::testing::Range<std::size_t>(0, fault_cases().size())),
                         fault_case_name);

// The whole presentation of opterm-sim on a board whose display controller does not answer: the
// firmware draws every screen as usual and the controller takes none of it, so the bus meter counts
// no rectangle and every picture is black. (opterm-emu's presentation is half a minute of emulated
// drawing; its screens command reads --fault through the same fault plan.)
TEST(FaultInScreens, AnAbsentControllerTakesNoRectangleAndLeavesEveryPictureBlack) {
    const test_support::ScratchFolder scratch("opterm-faults-screens");
    const auto outcome =
        run_fault_in(FaultRunner::Sim, "screens",
                     {"--fault", "display-absent", "--out", scratch.path().string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("faults: display-absent"), std::string::npos) << outcome.out;
    for (int screen = 1; screen <= 17; ++screen) {
        SCOPED_TRACE(screen);
        char line[32];
        std::snprintf(line, sizeof line, "screen %2d:     0 rectangles", screen);
        EXPECT_NE(outcome.out.find(line), std::string::npos) << outcome.out;
        char file[32];
        std::snprintf(file, sizeof file, "screen-%02d.png", screen);
        const auto picture = test_support::read_png(scratch / file);
        ASSERT_TRUE(picture.ok) << picture.error;
        EXPECT_TRUE(std::all_of(picture.rgb.begin(), picture.rgb.end(),
                                [](std::uint8_t level) { return level == 0; }));
    }
}

// The end of a power cut in both runners, through the command line: a sector erase of the board's
// flash cut at half its 45 ms leaves an image file of the chip's 4 MB whose sector holds an erased
// first part and the old bytes after it, every other byte as it was.
TEST(PowerCutImage, KeepsThePartOfTheEraseDone) {
    // The erase starts when Init_SSI1 ends, 2.4 s in, in both runners.
    constexpr const char* kCut = "power-cut@2.4225";
    constexpr std::size_t kFlashSize = 4 * 1024 * 1024;
    constexpr std::size_t kSector = 0x2000;
    constexpr std::size_t kSectorSize = 4096;
    for (const FaultRunner runner : {FaultRunner::Sim, FaultRunner::Emu}) {
        SCOPED_TRACE(fault_runner_name(runner));
        if (runner == FaultRunner::Emu) {
            ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
        }
        const test_support::ScratchFolder scratch("opterm-power-cut-image");
        std::vector<std::uint8_t> before(kFlashSize);
        for (std::size_t a = 0; a < kFlashSize; ++a) {
            before[a] = static_cast<std::uint8_t>((a * 13 + 5) & 0x7F);  // nothing erased
        }
        const fs::path image = scratch / "flash.bin";
        test_support::write_file_bytes(image, before);
        const auto outcome = run_fault_in(runner, "call",
                                          {"--flash-image", image.string(), "--fault", kCut,
                                           "Init_SSI1,", "erase_memory_winbond", "0x2000", "0x20"});
        EXPECT_EQ(outcome.status, 3) << outcome.err;
        EXPECT_NE(outcome.err.find("erase_memory_winbond(0x2000, 0x20): the board lost power"),
                  std::string::npos)
            << outcome.err;
        const auto after = test_support::file_bytes(image);
        ASSERT_EQ(after.size(), kFlashSize);
        const auto sector = after.begin() + kSector;
        const auto first_old =
            std::find_if(sector, sector + kSectorSize, [](std::uint8_t b) { return b != 0xFF; });
        const std::size_t erased = static_cast<std::size_t>(first_old - sector);
        // Cut about 22.5 ms into the 45 ms: about half the sector.
        EXPECT_GT(erased, kSectorSize * 4 / 10);
        EXPECT_LT(erased, kSectorSize * 6 / 10);
        EXPECT_TRUE(std::equal(first_old, sector + kSectorSize, before.begin() + kSector + erased));
        EXPECT_TRUE(std::equal(after.begin(), sector, before.begin()));
        EXPECT_TRUE(
            std::equal(sector + kSectorSize, after.end(), before.begin() + kSector + kSectorSize));
    }
}

}  // namespace
