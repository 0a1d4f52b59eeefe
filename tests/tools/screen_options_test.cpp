// `screen N` with the trace options and faults of `screens`, in both runners, run as the real
// programs: a panel without its display controller stays black, and the trace holds the group and
// the window asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/png_picture.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"
#include "tests/support/tool_process.hpp"
#include "tests/support/vcd_reader.hpp"

namespace {

TEST(ScreenOptions, TraceAndFaultsOfOneScreenInBothRunners) {
    const test_support::ScratchFolder dir("screen_options");
    const test_support::ScratchFolder captures("screen_options_captures");
    const struct {
        const char* tool;
        std::vector<std::string> before;
    } runners[] = {{"opterm-sim", {"screen"}},
                   {"opterm-emu", {"screen", emu_test::target_image()}}};
    for (const auto& runner : runners) {
        SCOPED_TRACE(runner.tool);
        const auto png = dir / (std::string(runner.tool) + ".png");
        const auto vcd = dir / (std::string(runner.tool) + ".vcd");
        std::vector<std::string> args = runner.before;
        args.insert(args.end(), {"2", "--png", png.string(), "--vcd=" + vcd.string(), "--trace",
                                 "display", "--trace-from", "14", "--trace-to", "14.1", "--fault",
                                 "display-absent", "--strict-registers"});
        const auto outcome = test_support::run_tool_process(runner.tool, args, captures.path());
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_NE(outcome.out.find("faults: display-absent\n"), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("bus trace: " + vcd.string() + "\n"), std::string::npos)
            << outcome.out;

        // No controller takes a bus cycle: the panel is never lit.
        const auto picture = test_support::read_png(png);
        ASSERT_TRUE(picture.ok) << picture.error;
        EXPECT_TRUE(std::all_of(picture.rgb.begin(), picture.rgb.end(),
                                [](std::uint8_t v) { return v == 0; }));

        // Only the display bus, from 14 s to 14.1 s: the start-up drives it then (display_init
        // and TFT_Init, after their waits), whether or not a controller answers.
        const auto trace = test_support::read_vcd(test_support::file_text(vcd));
        EXPECT_EQ(trace.start, 14'000'000'000u);
        EXPECT_FALSE(trace.has("PE4_I2C2_SCL"));
        EXPECT_FALSE(test_support::decode_display_bus(trace).empty());
    }
}

}  // namespace
