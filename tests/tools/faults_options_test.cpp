// --fault NAME[@S] and the faults command of both runners: a bad name (with the nearest one
// suggested), a bad start, a power cut without its second, a fault given twice or starting after
// the run are one line on standard error and exit status 2, before anything runs or is written;
// the faults command lists every fault once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/run_options/run_options.hpp"
#include "tools/opterm-emu/commands.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

namespace fs = std::filesystem;

struct BadFault {
    bool emu;
    std::vector<std::string> args;  // {elf} stands for the real image, {png} for a picture
    const char* line;               // the whole line on standard error, without its newline
};

TEST(BadFaults, AreOneLineAndStatus2WithNothingWritten) {
    const BadFault cases[] = {
        {false,
         {"run", "--png", "{png}", "--fault", "rtc-absnt"},
         "opterm-sim run: --fault: no fault is called 'rtc-absnt' (did you mean rtc-absent?); the "
         "faults command lists them"},
        {true,
         {"run", "{elf}", "--png", "{png}", "--fault", "flash-stuck-bsy"},
         "opterm-emu run: --fault: no fault is called 'flash-stuck-bsy' (did you mean "
         "flash-stuck-busy?); the faults command lists them"},
        {false,
         {"call", "--fault", "brownout", "bcd2bin", "1"},
         "opterm-sim call: --fault: no fault is called 'brownout'; the faults command lists them"},
        {false,
         {"run", "--png", "{png}", "--fault", "rtc-absent@soon"},
         "opterm-sim run: --fault rtc-absent@soon: the start wants a number of simulated seconds "
         "from 0 to 86400, not 'soon'"},
        {false,
         {"run", "--png", "{png}", "--fault", "uart-noise@-1"},
         "opterm-sim run: --fault uart-noise@-1: the start wants a number of simulated seconds "
         "from 0 to 86400, not '-1'"},
        {false,
         {"run", "--png", "{png}", "--fault", "uart-noise@"},
         "opterm-sim run: --fault uart-noise@: the start wants a number of simulated seconds "
         "from 0 to 86400, not ''"},
        {true,
         {"call", "{elf}", "--fault", "power-cut", "Init_SSI1"},
         "opterm-emu call: --fault power-cut: power-cut needs @S, the simulated second (above 0) "
         "at "
         "which the power goes"},
        {false,
         {"run", "--png", "{png}", "--fault", "power-cut@0"},
         "opterm-sim run: --fault power-cut@0: power-cut needs @S, the simulated second (above 0) "
         "at which the power goes"},
        {false,
         {"run", "--png", "{png}", "--fault", "uart-noise", "--fault", "uart-noise@2"},
         "opterm-sim run: --fault uart-noise is given twice"},
        {false,
         {"run", "--png", "{png}", "--seconds", "2", "--fault", "power-cut@3"},
         "opterm-sim run: --fault power-cut@3.000 starts at or after the end of the run (2.000 s, "
         "--seconds)"},
        {false,
         {"run", "--png", "{png}", "--fault"},
         "opterm-sim run: option --fault needs a fault name (NAME or NAME@S)"},
        {true,
         {"screens", "{elf}", "--out", "{png}", "--fault", "power-cut@1"},
         "opterm-emu screens: --fault power-cut ends a run or a call; screens draws every screen "
         "to "
         "its end"},
        {false,
         {"call", "--list", "--fault", "rtc-absent"},
         "opterm-sim call: --list shows the operations and runs nothing; give it alone"},
        {false, {"faults", "--all"}, "opterm-sim faults: unknown option '--all'"},
    };
    const test_support::ScratchFolder scratch("opterm-bad-faults");
    for (const BadFault& c : cases) {
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            args.push_back(arg == "{elf}"   ? emu_test::target_image()
                           : arg == "{png}" ? (scratch / "out.png").string()
                                            : arg);
        }
        SCOPED_TRACE(args.front() + " " + args.back());
        const auto outcome =
            test_support::run_command(c.emu ? opterm_emu::run_main : opterm_sim::run_main, args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, std::string(c.line) + "\n");
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(fs::is_empty(scratch.path()));
    }
}

TEST(FaultOptions, AreParsedWithTheirStart) {
    std::string error;
    const auto options = run_options::parse_run(
        {"--fault", "rtc-absent", "--fault", "power-cut@3.5", "--fault", "uart-noise@0"}, error);
    ASSERT_TRUE(options) << error;
    ASSERT_EQ(options->faults.size(), 3u);
    EXPECT_EQ(options->faults[0].kind, sim::FaultKind::RtcAbsent);
    EXPECT_FALSE(options->faults[0].start_seconds);
    EXPECT_EQ(options->faults[1].kind, sim::FaultKind::PowerCut);
    EXPECT_EQ(options->faults[1].start_seconds, 3.5);
    EXPECT_EQ(options->faults[2].start_seconds, 0.0);
}

TEST(FaultsCommand, ListsEveryFaultOnceInBothRunners) {
    const std::vector<std::string> names = {
        "rtc-absent",  "fram-absent",      "flash-absent",   "display-absent",
        "i2c0-absent", "flash-stuck-busy", "i2c2-stuck-low", "fram-write-protected",
        "power-cut@S", "uart-noise"};
    for (const auto main : {opterm_sim::run_main, opterm_emu::run_main}) {
        const auto outcome = test_support::run_command(main, {"faults"});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        std::vector<std::string> listed;
        std::size_t start = 0;
        while (start < outcome.out.size()) {
            const std::size_t end = outcome.out.find('\n', start);
            const std::string line = outcome.out.substr(start, end - start);
            listed.push_back(line.substr(0, line.find(' ')));
            start = end + 1;
        }
        EXPECT_EQ(listed, names);
    }
}

}  // namespace
