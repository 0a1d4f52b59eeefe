// The save file that --gtkw writes, opened in GTKWave itself (installed by scripts/install-deps,
// run under xvfb-run with a Tcl script that lists the traces it shows and reads the data byte at a
// few times, then quits): one group per bus with the wires in the order the trace declares them,
// the display bus's data lines also as one byte in hexadecimal, the view on the whole dump.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/shell_output.hpp"
#include "tests/support/vcd_reader.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

namespace fs = std::filesystem;

// The lines of `text` that start with `tag`, without it.
std::vector<std::string> tagged_lines(const std::string& text, const std::string& tag) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(tag, 0) == 0) {
            found.push_back(line.substr(tag.size()));
        }
    }
    return found;
}

// A fill of 2 x 2 pixels in palette colour 2 (blue) at x 10, y 20, traced on the display bus and
// the clock chip's and the timers' wires (ssi1 not chosen: the timers' pins are their own group).
TEST(GtkwaveSaveFile, OpensTheTraceWithOneGroupPerBusAndTheDataByte) {
    const test_support::ScratchFolder dir("gtkwave_save_file");
    const fs::path vcd = dir.path() / "fill.vcd";
    const fs::path gtkw = dir.path() / "fill.gtkw";
    const auto call = test_support::run_command(
        opterm_sim::run_main,
        {"call", "--vcd", vcd.string(), "--gtkw", gtkw.string(), "--trace", "display,i2c2,timers",
         "display_init", ",", "TFT_IMAGE_WRITE", "10", "20", "2", "2", "2"});
    ASSERT_EQ(call.status, 0) << call.err;

    // The data byte at each rising edge of the write strobe after the first (the lines becoming
    // outputs): the row's address 0x00385E, low byte first, then blue pixels (blue 255, green 0,
    // red 0).
    const test_support::VcdTrace trace = test_support::read_vcd(test_support::file_text(vcd));
    std::vector<std::uint64_t> latches;
    bool strobe = false;
    for (const test_support::VcdChange& change : trace.changes("PK0")) {
        if (!strobe && change.level) {
            latches.push_back(change.time);
        }
        strobe = change.level;
    }
    ASSERT_GE(latches.size(), 7u);
    const std::vector<std::string> expected_bytes = {"5E", "38", "00", "FF", "00", "00"};

    const fs::path script = dir.path() / "list.tcl";
    std::ofstream(script) << "puts \"VIEW [gtkwave::getWindowStartTime] "
                             "[gtkwave::getWindowEndTime]\"\n"
                             "for {set i 0} {$i < [gtkwave::getTotalNumTraces]} {incr i} {\n"
                             "    puts \"TRACE [gtkwave::getTraceNameFromIndex $i] "
                             "[gtkwave::getTraceFlagsFromIndex $i]\"\n"
                             "}\n";
    for (std::size_t k = 0; k < expected_bytes.size(); ++k) {
        std::ofstream(script, std::ios::app)
            << "gtkwave::setMarker " << latches[k + 1] << "\n"
            << "puts \"BYTE [gtkwave::getTraceValueAtMarkerFromIndex 1]\"\n";
    }
    std::ofstream(script, std::ios::app) << "gtkwave::/File/Quit\n";
    const auto shown =
        test_support::shell_output("xvfb-run -a gtkwave --script '" + script.string() + "' '" +
                                   gtkw.string() + "' 2>/dev/null");
    ASSERT_TRUE(shown) << "gtkwave under xvfb-run did not run: scripts/install-deps installs both";

    // GTKWave's flags: 0x800200 opens a group, 0x1000200 closes it, 0x22 a vector in hexadecimal,
    // 0x28 a wire in binary.
    std::vector<std::string> expected = {"display 8389120", "PG[7:0] 34"};
    for (const char* wire : {"PG0", "PG1", "PG2", "PG3", "PG4", "PG5", "PG6", "PG7", "PK0", "PK1",
                             "PK2", "PK3", "PA6"}) {
        // cppcheck-suppress useStlAlgorithm ; reads better than transform with a back_inserter
        expected.push_back(std::string(wire) + " 40");
    }
    expected.insert(expected.end(), {"display 16777728", "i2c2 8389120", "PE4_I2C2_SCL 40",
                                     "PE5_I2C2_SDA 40", "i2c2 16777728", "timers 8389120",
                                     "PD1_CS_FRAM 40", "PH4_CS_FLASH 40", "timers 16777728"});
    EXPECT_EQ(tagged_lines(*shown, "TRACE "), expected) << *shown;
    EXPECT_EQ(tagged_lines(*shown, "BYTE "), expected_bytes) << *shown;

    // It opens on the whole dump, from its first time stamp to its last, with little to spare.
    const std::vector<std::string> view = tagged_lines(*shown, "VIEW ");
    ASSERT_EQ(view.size(), 1u) << *shown;
    std::uint64_t view_start = 0;
    std::uint64_t view_end = 0;
    std::istringstream(view[0]) >> view_start >> view_end;
    EXPECT_LE(view_start, trace.start) << view[0];
    EXPECT_GE(view_end, trace.end) << view[0];
    EXPECT_LE(view_end - view_start, (trace.end - trace.start) / 4 * 5) << view[0];
}

}  // namespace
