// The call monitor explains itself: `call --list` names every operation once with the ranges of its
// arguments and result and what must be called first, and an unknown operation's error suggests
// the nearest name.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/call_session.hpp"
#include "tools/lib/call_monitor/call_parsing.hpp"
#include "tools/lib/command_line/nearest_name.hpp"
#include "tools/lib/operation_table/operation_table.hpp"
#include "tools/opterm-emu/commands.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

// The lines of the list that start with `name` as a word.
std::vector<std::string> lines_of(const std::string& list, std::string_view name) {
    std::vector<std::string> found;
    std::istringstream text(list);
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("  " + std::string{name} + " ")) {
            found.push_back(line);
        }
    }
    return found;
}

// Words of a line split at runs of spaces.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream text(line);
    for (std::string word; text >> word;) {
        words.push_back(word);
    }
    return words;
}

TEST(CallList, NamesEveryOperationOnceInBothTools) {
    const auto sim = test_support::run_call(opterm_sim::run_main, {"--list"});
    ASSERT_EQ(sim.status, 0) << sim.err;
    EXPECT_EQ(sim.err, "");
    for (const operation_table::FirmwareOperation& op : operation_table::firmware_operations()) {
        EXPECT_EQ(lines_of(sim.out, op.name).size(), 1u) << op.name;
    }
    const auto emu = test_support::run_call(opterm_emu::run_main, {"--list"});
    EXPECT_EQ(emu.status, 0) << emu.err;
    EXPECT_EQ(emu.out, sim.out);
}

// What each kind of operation needs, from the modules it uses: the serial memories' select lines
// on ports D and H (Init_SSI1), the clock chip on I2C2 (rtc_init), the display bus pins
// (display_init), the set-up controller for drawing (start_up), the timer module and PH4 for its
// handler.
TEST(CallList, GivesTheRangesAndWhatToCallFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> words;  // the line's words after the name
    };
    const Case cases[] = {
        {"read_memory_fram", {"0..0xFFFFFFFF", "0..0xFF", "Init_SSI1"}},
        {"write_memory_fram", {"0..0xFFFFFFFF", "0..0xFF", "-", "Init_SSI1"}},
        {"read_1208", {"0..0xFF", "0..0xFF", "rtc_init"}},
        {"WriteRtcTime", {"0..0xFF", "0..0xFF", "0..0xFF", "-", "rtc_init"}},
        {"TFT_Init", {"-", "-", "display_init"}},
        {"data_read11", {"-", "0..0xFF", "display_init"}},
        {"screen_3_display", {"-", "-", "start_up"}},
        {"ISR_Timer1", {"-", "-", "Init_SSI1,", "Init_Timer1"}},
        {"Delay_ms", {"0..0xFFFF", "-", "-"}},
        {"mcu_clock_init", {"-", "-", "-"}},
    };
    const auto list = test_support::run_call(opterm_sim::run_main, {"--list"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = lines_of(list.out, c.name);
        ASSERT_EQ(lines.size(), 1u);
        std::vector<std::string> words = words_of(lines.front());
        words.erase(words.begin());
        EXPECT_EQ(words, c.words);
    }
}

TEST(CallList, IsShownAloneOrRefused) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--list", "bcd2bin", "1"}, {"--png", "p.png", "--list"}}) {
        const auto outcome = test_support::run_call(opterm_sim::run_main, words);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("opterm-sim call: --list "), std::string::npos) << outcome.err;
    }
}

TEST(UnknownOperation, SuggestsTheNearestName) {
    struct Case {
        const char* typed;
        const char* suggested;  // nullptr: nothing near enough
    };
    const Case cases[] = {
        {"read_1280", "read_1208"},                 // two digits swapped
        {"TFT_init", "TFT_Init"},                   // case
        {"Init_SS1", "Init_SSI1"},                  // a letter left out
        {"screen_3_dispaly", "screen_3_display"},   // letters swapped
        {"read_memory_fram_", "read_memory_fram"},  // one too many
        {"bcd2bim", "bcd2bin"},                     // a letter changed
        {"frobnicate", nullptr},
        {"x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string error;
        EXPECT_FALSE(call_monitor::parse_call({c.typed}, error));
        const std::string expected =
            "unknown operation '" + std::string{c.typed} + "'" +
            (c.suggested == nullptr ? std::string{}
                                    : "; did you mean '" + std::string{c.suggested} + "'?") +
            " (call --list shows all)";
        EXPECT_EQ(error, expected);
    }
}

TEST(UnknownOperation, IsOneLineAndExitStatus2) {
    const auto outcome = test_support::run_call(opterm_sim::run_main, {"read_1280", "0"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(
        outcome.err.starts_with("opterm-sim call: unknown operation 'read_1280'; did you "
                                "mean 'read_1208'? (call --list shows all)\n"))
        << outcome.err;
}

TEST(EditDistance, CountsInsertionsDeletionsChangesAndSwaps) {
    EXPECT_EQ(command_line::edit_distance("", "abc"), 3u);
    EXPECT_EQ(command_line::edit_distance("abc", "abc"), 0u);
    EXPECT_EQ(command_line::edit_distance("abc", "acb"), 1u);
    EXPECT_EQ(command_line::edit_distance("kitten", "sitting"), 3u);
    EXPECT_EQ(command_line::edit_distance("ABC", "abc"), 0u);
}

// Near enough is at most a third of the longer length (at least 2) edits; of equals the first wins.
TEST(NearestName, TakesTheFirstNearestWithinAThirdOfTheLongerLength) {
    struct Case {
        const char* wrong;
        std::vector<std::string_view> names;
        const char* nearest;  // nullptr: none near enough
    };
    const Case cases[] = {
        // 24 letters, 8 of them added: 8 edits, a third of 24.
        {"read_memory_framXXXXXXXX", {"display", "read_memory_fram"}, "read_memory_fram"},
        {"read_memory_framXXXXXXXXX", {"display", "read_memory_fram"}, nullptr},
        // 16 letters: 5 changed are near enough, 6 are not.
        {"rXad_mXmory_XXXm", {"display", "read_memory_fram"}, "read_memory_fram"},
        {"rXad_mXmory_XXXX", {"display", "read_memory_fram"}, nullptr},
        {"bcd2bix", {"bcd2bin", "bcd2bim"}, "bcd2bin"},
        {"bcd2bix", {"bcd2bim", "bcd2bin"}, "bcd2bim"},
        {"bcd2bim", {"bcd2bxx", "bcd2bin", "bcd2bim"}, "bcd2bim"},
        {"", {"ab", "abc"}, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wrong);
        const auto nearest = command_line::nearest_name(c.wrong, c.names);
        if (c.nearest == nullptr) {
            EXPECT_FALSE(nearest.has_value()) << *nearest;
        } else {
            ASSERT_TRUE(nearest.has_value());
            EXPECT_EQ(*nearest, c.nearest);
        }
    }
}

}  // namespace
