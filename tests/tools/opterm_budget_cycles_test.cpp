// The cycle budgets: the file's lines read as the header of budgets/cycles.txt says, the 5 %
// tolerance held to the cycle, and a screen made twice as slow caught on a real image built that
// way (slow-screen.elf, next to opterm.elf), with the committed budgets of the real firmware.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/target_image.hpp"
#include "tests/support/text_lines.hpp"
#include "tools/opterm-budget/budget_command.hpp"
#include "tools/opterm-budget/cycle_budgets.hpp"

namespace {

namespace fs = std::filesystem;
using opterm_budget::CycleBudget;
using opterm_budget::TimedOperation;

TEST(CycleBudgetFile, ReadsNamesWithSpacesAndSkipsComments) {
    std::string error;
    const auto budgets = opterm_budget::parse_cycle_budgets(
        "# header\n\nrtc_run 15523\n  main loop pass   1261776  # one pass\n", error);
    ASSERT_TRUE(budgets) << error;
    ASSERT_EQ(budgets->size(), 2u);
    EXPECT_EQ((*budgets)[0].operation, "rtc_run");
    EXPECT_EQ((*budgets)[0].cycles, 15523u);
    EXPECT_EQ((*budgets)[1].operation, "main loop pass");
    EXPECT_EQ((*budgets)[1].cycles, 1261776u);
}

TEST(CycleBudgetFile, RefusesABadLineNamingIt) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"a 1\nrtc_run\n", "line 2: 'rtc_run' has no cycle count"},
        {"rtc_run 12x\n", "line 1: '12x' is no cycle count (a whole number from 1)"},
        {"rtc_run 0\n", "line 1: '0' is no cycle count (a whole number from 1)"},
        {"rtc_run -5\n", "line 1: '-5' is no cycle count (a whole number from 1)"},
        {"rtc_run 18446744073709551616\n",
         "line 1: '18446744073709551616' is no cycle count (a whole number from 1)"},
        {"rtc_run 1\n# again\nrtc_run 2\n", "line 3: 'rtc_run' has a budget already"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(opterm_budget::parse_cycle_budgets(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// 5 % over is the limit: 1050 of 1000 holds, 1051 fails with both figures named; an operation
// without a budget and a budget without its operation fail too, so the file cannot fall behind.
TEST(CycleBudgetCheck, FailsPastFivePercentAndOnAnyMismatchOfNames) {
    const std::vector<CycleBudget> budgets = {{"a", 1000}, {"b", 1000}, {"gone", 5}};
    const std::vector<TimedOperation> measured = {{"a", 1050}, {"b", 1051}, {"new", 7}, {"c", 10}};
    const auto failures = opterm_budget::check_cycle_budgets(measured, budgets);
    EXPECT_EQ(failures, (std::vector<std::string>{
                            "cycles: b takes 1 051 cycles, 5.1 % over its budget of 1 000",
                            "cycles: new has no budget (7 cycles measured)",
                            "cycles: c has no budget (10 cycles measured)",
                            "cycles: gone has a budget but no run measured it",
                        }));
    // Far under budget is no failure: a faster operation needs no rewrite.
    EXPECT_TRUE(opterm_budget::check_cycle_budgets({{"a", 1}}, {{"a", 1000}}).empty());
}

TEST(CycleBudgetFile, WrittenTextReadsBackAsTheMeasurement) {
    const std::vector<TimedOperation> measured = {{"main loop pass", 1261776}, {"TFT_Init", 9}};
    std::string error;
    const auto budgets =
        opterm_budget::parse_cycle_budgets(opterm_budget::cycle_budget_text(measured), error);
    ASSERT_TRUE(budgets) << error;
    EXPECT_TRUE(opterm_budget::check_cycle_budgets(measured, *budgets).empty());
}

// Refused before any run, changing nothing: the image named as the file to write, the cycles asked
// for without the emulator, both options at once, a budget file that does not parse.
TEST(CycleBudgetOptions, AreRefusedBeforeTheRuns) {
    const std::string image = emu_test::target_image();
    ASSERT_TRUE(emu_test::target_image_present(image));
    const fs::path bad = fs::path(::testing::TempDir()) / "opterm-bad-cycle-budgets.txt";
    { std::ofstream(bad) << "# budgets\nrtc_run twelve\n"; }
    const auto before = fs::last_write_time(image);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{image, "--write-cycle-budgets", image},
         2,
         "the image '" + image + "' and --write-cycle-budgets '" + image + "' name the same file"},
        {{image, "--static-only", "--cycle-budgets", "b.txt"}, 2, "which --static-only leaves out"},
        {{image, "--cycle-budgets", "a.txt", "--write-cycle-budgets", "b.txt"},
         2,
         "one of --cycle-budgets and --write-cycle-budgets, once"},
        {{image, "--cycle-budgets", bad.string()},
         1,
         bad.string() + ": line 2: 'twelve' is no cycle count"},
    };
    for (const auto& c : cases) {
        const auto outcome = test_support::run_command(opterm_budget::budget_main, c.args);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(fs::last_write_time(image), before);
}

// The committed budgets against an image whose screen 9 draws itself twice: that screen, and only
// that operation, fails, with one line naming it and both figures; the presentation that holds it
// stays within 5 %.
TEST(CycleBudgetCheck, CatchesAScreenDrawnTwiceInARealImage) {
    const fs::path slow = fs::path(emu_test::target_image()).parent_path() / "slow-screen.elf";
    ASSERT_TRUE(emu_test::target_image_present(slow.string()));
    const fs::path budgets = fs::path(OPTERM_SOURCE_DIR) / "budgets" / "cycles.txt";
    const auto outcome = test_support::run_command(
        opterm_budget::budget_main, {slow.string(), "--cycle-budgets", budgets.string()});
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    const std::vector<std::string> lines = test_support::text_lines(outcome.err);
    std::vector<std::string> cycle_failures;
    std::copy_if(
        lines.begin(), lines.end(), std::back_inserter(cycle_failures),
        [](const std::string& line) { return line.find("FAILED cycles: ") != std::string::npos; });
    ASSERT_EQ(cycle_failures.size(), 1u) << outcome.err;
    EXPECT_NE(cycle_failures[0].find("screen_9_display takes "), std::string::npos);
    EXPECT_NE(cycle_failures[0].find(" % over its budget of "), std::string::npos);
    EXPECT_NE(outcome.out.find("screen_9_display"), std::string::npos) << outcome.out;
}

}  // namespace
