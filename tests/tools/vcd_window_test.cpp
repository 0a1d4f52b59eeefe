// The last stretch of a trace: the header kept, each wire's level at the window's start, the
// changes from there on and none before.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scratch_folder.hpp"
#include "tools/lib/bench/vcd_window.hpp"

namespace {

constexpr const char* kHeader =
    "$timescale 1ns $end\n"
    "$var wire 1 ! a $end\n"
    "$var wire 1 \" b $end\n"
    "$var wire 4 # n $end\n"
    "$enddefinitions $end\n";

std::string window_of(const std::string& body, std::uint64_t from_ns) {
    const test_support::ScratchFolder folder("vcd_window");
    const std::string in = (folder / "in.vcd").string();
    const std::string out = (folder / "out.vcd").string();
    std::ofstream(in) << kHeader << body;
    EXPECT_EQ(bench::write_vcd_window(in, out, from_ns), "");
    std::ostringstream text;
    text << std::ifstream(out).rdbuf();
    return text.str();
}

TEST(VcdWindow, StartsWithTheLevelsAtItsStartThenTheChangesAfter) {
    struct Case {
        const char* name;
        const char* body;
        std::uint64_t from;
        const char* window;  // after the header
    };
    const Case cases[] = {
        {"changes on both sides", "#0\n0!\n1\"\nb0000 #\n#100\n1!\nb1010 #\n#200\n0\"\n", 150,
         "#150\n$dumpvars\n1!\n1\"\nb1010 #\n$end\n#200\n0\"\n"},
        {"a change at the window's very start is its level there", "#0\n0!\n#150\n1!\n#300\n0!\n",
         150, "#150\n$dumpvars\n1!\n$end\n#300\n0!\n"},
        {"nothing after the start: the levels at the end", "#0\n1!\n#10\n0\"\n", 500,
         "#500\n$dumpvars\n1!\n0\"\n$end\n"},
        {"the whole trace", "#0\n1!\n#10\n0!\n", 0, "#0\n$dumpvars\n1!\n$end\n#10\n0!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window_of(c.body, c.from), std::string(kHeader) + c.window);
    }
}

TEST(VcdWindow, AnUnreadableTraceIsSaid) {
    EXPECT_NE(bench::write_vcd_window("/nonexistent/in.vcd", "/tmp/never.vcd", 0), "");
}

}  // namespace
