// Source-level debugging of the real image: the image carries full debug information, so that
// gdb-multiarch, against opterm-emu's GDB server, breaks at a file and line, prints locals, globals
// by their declared types and slices of arrays, lists the source, watches a variable by name, and
// walks a backtrace from inside an interrupt handler back into the code it interrupted. Facts come
// from outside the tools: the firmware's source text (which line holds which statement), the clock
// chip's seconds as the firmware sets them (0x32, BCD for 32), and the processor's exception entry
// as GDB itself unwinds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/gdb_client.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"

namespace {

namespace fs = std::filesystem;

using test_support::drive_gdb;
using test_support::HeldEmulator;
using test_support::kGdbClient;

// The number of the first line of the firmware's source file `file` that holds `text`, or 0.
int line_holding(const std::string& file, const std::string& text) {
    std::ifstream source(fs::path(OPTERM_SOURCE_DIR) / file);
    std::string line;
    for (int number = 1; std::getline(source, line); ++number) {
        if (line.find(text) != std::string::npos) {
            return number;
        }
    }
    return 0;
}

bool has(const std::string& said, const std::string& text) {
    return said.find(text) != std::string::npos;
}

class GdbSource : public emu_test::TargetImageTest {
  protected:
    void SetUp() override {
        emu_test::TargetImageTest::SetUp();
        ASSERT_TRUE(fs::exists(kGdbClient)) << "no " << kGdbClient << ": scripts/install-deps";
    }
    // A GDB session on `tool_args` of opterm-emu (the image held at its reset entry), which ends by
    // killing the run.
    static std::string session(const std::string& name, const std::vector<std::string>& tool_args,
                               std::vector<std::string> commands) {
        test_support::ScratchFolder folder{name};
        HeldEmulator emulator(folder.path(), tool_args);
        EXPECT_FALSE(emulator.port().empty()) << emulator.announced();
        if (emulator.port().empty()) {
            return "";
        }
        commands.emplace_back("kill");
        const std::string said =
            drive_gdb(folder.path(), image_path(), emulator.port(), commands).said;
        emulator.wait();
        return said;
    }
};

// A breakpoint by file and line stops at that statement; there the local holds the clock chip's
// BCD seconds, the listing shows the statement, a slice of the glyph buffer prints as eight
// elements, the backtrace names the callers by function and line, and `finish` runs back out to
// the main loop.
TEST_F(GdbSource, BreaksByLineAndShowsLocalsListingsArraysAndCallers) {
    const int store = line_holding("firmware/rtc/clock_chip.cpp", "rtc_sec = static_cast");
    const int loop_call = line_holding("firmware/app/main.cpp", "rtc_run();");
    ASSERT_GT(store, 0);
    ASSERT_GT(loop_call, 0);
    const std::string at_store = "clock_chip.cpp:" + std::to_string(store);
    const std::string said = session("opterm-gdb-source-break", {"run", image_path()},
                                     {"break " + at_store, "continue", "info locals",
                                      "list " + std::to_string(store) + "," + std::to_string(store),
                                      "print pixel_data[0]@8", "bt", "finish"});
    SCOPED_TRACE(said);
    EXPECT_TRUE(has(said, "Breakpoint 1, ReadRtcTime () at ")) << "no stop in ReadRtcTime";
    EXPECT_TRUE(has(said, at_store));
    EXPECT_TRUE(has(said, "seconds = 50"));  // 0x32: the seconds the firmware set, as BCD
    EXPECT_TRUE(has(said, std::to_string(store) + "\t    rtc_sec = static_cast<unsigned char>"));
    EXPECT_TRUE(has(said, "= \"\\000\\000\\000\\000\\000\\000\\000\"") ||
                has(said, "= {0, 0, 0, 0, 0, 0, 0, 0}"))
        << "no eight-element slice of pixel_data";
    EXPECT_TRUE(has(said, "main () at ")) << "no caller by name";
    EXPECT_TRUE(has(said, "main.cpp:" + std::to_string(loop_call)));
    // `finish` stops back in the main loop: a stop line, not a backtrace's frame line.
    EXPECT_TRUE(has(said, "\nmain () at ")) << "finish did not return to the main loop";
    EXPECT_FALSE(has(said, "unknown type"));
    EXPECT_FALSE(has(said, "No symbol table"));
}

// A watchpoint on the seconds by their name stops first where the run-time start-up zeroes the
// variables (the emulator paints RAM before the reset), then at the store of the first reading:
// from 0 to 32, the seconds the firmware sets the clock chip to.
TEST_F(GdbSource, WatchesAGlobalByName) {
    const std::string said =
        session("opterm-gdb-source-watch", {"run", image_path()},
                {"watch rtc_sec", "continue", "continue", "print rtc_sec + 0"});
    SCOPED_TRACE(said);
    EXPECT_TRUE(has(said, "Hardware watchpoint 1: rtc_sec"));
    EXPECT_TRUE(has(said, "New value = 0 '\\000'"));
    EXPECT_TRUE(has(said, "Old value = 0 '\\000'\nNew value = 32 ' '"));
    EXPECT_TRUE(has(said, "$1 = 32"));
    EXPECT_FALSE(has(said, "unknown type"));
}

// Inside the timer's interrupt handler the backtrace goes through the exception entry GDB
// recognises ("<signal handler called>") into the busy wait the interrupt arrived in.
TEST_F(GdbSource, BacktraceLeadsFromAnInterruptHandlerIntoTheInterruptedCode) {
    const std::string said =
        session("opterm-gdb-source-interrupt",
                {"call", image_path(), "Init_SSI1,", "Init_Timer0,", "delay_ms", "2000"},
                {"break ISR_Timer0", "continue", "bt"});
    SCOPED_TRACE(said);
    EXPECT_TRUE(has(said, "#0  ISR_Timer0 () at "));
    EXPECT_TRUE(has(said, "timer_handlers.cpp:"));
    EXPECT_TRUE(has(said, "#1  <signal handler called>"));
    // GDB names the address when the interrupt came between the instructions of a line.
    EXPECT_TRUE(std::regex_search(said, std::regex("#2  (0x[0-9a-f]+ in )?SysCtlDelay \\(\\) at ")))
        << "no interrupted frame";
}

}  // namespace
