// What a GDB session can do beyond breaking, stepping and watching writes, driven by the real
// client (gdb-multiarch in batch mode) or, for GDB's interrupt byte, by a raw socket: a fault
// stops the image in GDB at the faulting instruction; hardware breakpoints, read and access
// watchpoints stop at the exact instruction; `monitor reset` brings the processor back to its
// reset entry; detach lets the run go on alone, kill ends it; and `call` and `screens` hold the
// image for GDB as `run` does. Facts come from outside the server: the image's symbols, the
// instruction GDB itself disassembles at the stop, the SRAM paint and the firmware's clock value.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/gdb_client.hpp"
#include "tests/support/gdb_raw_client.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spawned_tool.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/elf/symbol_table.hpp"

namespace {

namespace fs = std::filesystem;

using test_support::drive_gdb;
using test_support::HeldEmulator;
using test_support::hex_text;
using test_support::kGdbClient;

// The value printed as "$N = 0x..." for the N-th print, if any.
std::optional<std::uint32_t> printed(const std::string& said, int number) {
    std::smatch value;
    if (!std::regex_search(said, value,
                           std::regex("\\$" + std::to_string(number) + " = 0x([0-9a-f]+)"))) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::stoul(value[1].str(), nullptr, 16));
}

int exit_status(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class GdbStops : public emu_test::TargetImageTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kGdbClient)) << "no " << kGdbClient << ": scripts/install-deps";
    }
    static fs::path beside_image(const std::string& name) {
        return fs::path(image_path()).parent_path() / name;
    }
};

// The runaway recursion overflows the stack within its first thousands of instructions: GDB sees
// a SIGSEGV with the report, at a store of the recursing function, and continuing shows the same
// fault again; kill ends the run with the fault's status.
TEST_F(GdbStops, AStackOverflowStopsAtTheStoreThatOverflowed) {
    const fs::path image = beside_image("broken-recursion.elf");
    ASSERT_TRUE(fs::exists(image)) << image;
    test_support::ScratchFolder folder{"opterm-gdb-overflow"};
    HeldEmulator emulator(folder.path(), {"run", image.string(), "--seconds", "0.1", "--png",
                                          (folder / "p.png").string()});
    ASSERT_FALSE(emulator.port().empty()) << emulator.announced();
    const std::string said = drive_gdb(folder.path(), image.string(), emulator.port(),
                                       {"continue", "print/x $pc", "x/i $pc", "info symbol $pc",
                                        "continue", "print/x $pc", "kill"})
                                 .said;
    SCOPED_TRACE(said);
    EXPECT_NE(said.find("Program received signal SIGSEGV"), std::string::npos);
    EXPECT_NE(said.find("opterm-emu: fault: stack overflow"), std::string::npos);
    EXPECT_NE(said.find("recurse_with_buffer"), std::string::npos);
    // The instruction at the stop is a store (str, strd, push or stm).
    EXPECT_TRUE(std::regex_search(said, std::regex("=> 0x[0-9a-f]+ <[^>]+>:\\s+(str|push|stm)")));
    // Continuing cannot get past the fault: the same stop again.
    const auto first = printed(said, 1);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(printed(said, 2), first);
    EXPECT_EQ(exit_status(emulator.wait()), 3) << emulator.err();
    EXPECT_NE(emulator.err().find("opterm-emu: GDB killed the run"), std::string::npos);
}

// The null-pointer store, entered from the reset entry with `jump` (the start-up before it takes
// seconds): GDB stops at the store itself, inside the function, with the report's write to flash.
TEST_F(GdbStops, ANullPointerStoreStopsAtTheStore) {
    const fs::path image = beside_image("broken-null-write.elf");
    ASSERT_TRUE(fs::exists(image)) << image;
    test_support::ScratchFolder folder{"opterm-gdb-null"};
    HeldEmulator emulator(folder.path(), {"run", image.string(), "--seconds", "0.1", "--png",
                                          (folder / "p.png").string()});
    ASSERT_FALSE(emulator.port().empty()) << emulator.announced();
    const std::string said =
        drive_gdb(folder.path(), image.string(), emulator.port(),
                  {"jump *store_through_null_pointer", "x/i $pc", "info symbol $pc", "detach"})
            .said;
    SCOPED_TRACE(said);
    EXPECT_NE(said.find("Program received signal SIGSEGV"), std::string::npos);
    EXPECT_NE(said.find("opterm-emu: fault: write to flash"), std::string::npos);
    EXPECT_TRUE(std::regex_search(said, std::regex("=> 0x[0-9a-f]+ <[^>]+>:\\s+str")));
    EXPECT_NE(said.find("store_through_null_pointer() + "), std::string::npos);
    // Detached at a fault: the run ends there, with the fault's status.
    EXPECT_EQ(exit_status(emulator.wait()), 3) << emulator.err();
    EXPECT_NE(emulator.err().find("opterm-emu: GDB detached"), std::string::npos);
}

// An access watchpoint stops at the start-up's first write over the SRAM paint; a read watchpoint
// stops just after the instruction that read the clock frequency (the value the clock set-up
// stored; GDB steps one instruction further itself, as it does for the processor's data
// watchpoints); a hardware breakpoint (Z1) stops as a software one does.
TEST_F(GdbStops, HardwareBreakpointsAndReadAndAccessWatchpointsStopAtTheirInstruction) {
    const elf::SymbolTable symbols(image().symbols);
    const auto delay_ms = symbols.address_of("delay_ms");
    ASSERT_TRUE(delay_ms.has_value());
    test_support::ScratchFolder folder{"opterm-gdb-points"};
    HeldEmulator emulator(folder.path(), {"run", image_path(), "--seconds", "0.3", "--png",
                                          (folder / "p.png").string()});
    ASSERT_FALSE(emulator.port().empty()) << emulator.announced();
    const std::string said =
        drive_gdb(
            folder.path(), image_path(), emulator.port(),
            {"awatch *(unsigned int *)&ui32SysClkFreq", "continue", "delete",
             "rwatch *(unsigned int *)&ui32SysClkFreq", "continue", "x/i $pc - 2", "x/i $pc - 4",
             "delete", "hbreak *" + hex_text(*delay_ms), "continue", "print/x $pc", "detach"})
            .said;
    SCOPED_TRACE(said);
    // The access watchpoint: the paint 0xA5A5A5A5 overwritten by 0.
    EXPECT_TRUE(std::regex_search(
        said, std::regex("Hardware access \\(read/write\\) watchpoint 1: .*\n\nOld value = "
                         "2779096485\nNew value = 0\n")));
    // The read watchpoint: the value read is the 16 MHz the clock set-up stored.
    EXPECT_TRUE(std::regex_search(
        said, std::regex("Hardware read watchpoint 2: .*\n\nValue = 16000000\n")));
    // The load lies just before the stop (two or four bytes back).
    EXPECT_TRUE(std::regex_search(said, std::regex("<[^>]+>:\\s+ldr")));
    const std::string at = "0x0*" + hex_text(*delay_ms).substr(2);
    EXPECT_TRUE(std::regex_search(said, std::regex("Hardware assisted breakpoint 3 at " + at)));
    EXPECT_TRUE(std::regex_search(said, std::regex("\nBreakpoint 3, (" + at + " in )?delay_ms")));
    EXPECT_EQ(printed(said, 1), delay_ms);
    EXPECT_EQ(exit_status(emulator.wait()), 0) << emulator.err();
    EXPECT_NE(emulator.err().find("opterm-emu: GDB detached; the run goes on to its end"),
              std::string::npos);
    EXPECT_TRUE(emulator.out().starts_with("simulated 0.300 s")) << emulator.out();
}

// `monitor reset` puts the processor back at its reset entry with the stack pointer from word 0
// of flash, the board's time going on.
TEST_F(GdbStops, MonitorResetReturnsToTheResetEntry) {
    const elf::SymbolTable symbols(image().symbols);
    const auto reset_entry = symbols.address_of("ResetISR");
    const auto rtc_init = symbols.address_of("rtc_init");
    ASSERT_TRUE(reset_entry && rtc_init);
    test_support::ScratchFolder folder{"opterm-gdb-reset"};
    HeldEmulator emulator(folder.path(), {"run", image_path(), "--seconds", "0.2", "--png",
                                          (folder / "p.png").string()});
    ASSERT_FALSE(emulator.port().empty()) << emulator.announced();
    const std::string said =
        drive_gdb(
            folder.path(), image_path(), emulator.port(),
            {"break *" + hex_text(*rtc_init), "continue", "print/x $sp", "delete", "monitor reset",
             "maintenance flush register-cache", "print/x $pc", "print/x $sp", "x/wx 0", "kill"})
            .said;
    SCOPED_TRACE(said);
    char reset_line[64];
    std::snprintf(reset_line, sizeof reset_line, "processor reset: PC 0x%08x",
                  static_cast<unsigned>(*reset_entry));
    EXPECT_NE(said.find(reset_line), std::string::npos);
    EXPECT_EQ(printed(said, 2), reset_entry);
    // SP as word 0 of flash holds it; at rtc_init it stood lower.
    std::smatch word0;
    ASSERT_TRUE(std::regex_search(said, word0, std::regex("0x0 <[^>]*>:\t0x([0-9a-f]+)")));
    const auto initial_sp = static_cast<std::uint32_t>(std::stoul(word0[1].str(), nullptr, 16));
    EXPECT_EQ(printed(said, 3), initial_sp & ~3u);
    ASSERT_TRUE(printed(said, 1).has_value());
    EXPECT_LT(*printed(said, 1), initial_sp);
    EXPECT_EQ(exit_status(emulator.wait()), 130) << emulator.err();
}

// GDB's interrupt byte stops the running image with SIGINT (a stop reply T02) where it stands,
// and a kill afterwards ends the run with the status of an interrupted run.
TEST_F(GdbStops, TheInterruptByteStopsTheRunningImage) {
    test_support::ScratchFolder folder{"opterm-gdb-interrupt"};
    HeldEmulator emulator(folder.path(), {"run", image_path(), "--seconds", "60", "--png",
                                          (folder / "p.png").string()});
    ASSERT_FALSE(emulator.port().empty()) << emulator.announced();
    test_support::RawClient client(emulator.port());
    ASSERT_TRUE(client.connected());
    client.send_packet("c");
    client.send_bytes("\x03");
    const std::string stop = client.next_reply();
    EXPECT_TRUE(stop.starts_with("T02")) << stop;
    client.send_packet("qRcmd," + std::string("74696d65"));  // "time"
    const std::string time = client.next_reply();
    EXPECT_EQ(time, "OK");
    client.send_packet("k");
    EXPECT_EQ(exit_status(emulator.wait()), 130) << emulator.err();
    // Stopped well before the run's 60 s.
    const std::string out = emulator.out();
    std::smatch simulated;
    ASSERT_TRUE(std::regex_search(out, simulated, std::regex("^simulated ([0-9.]+) s"))) << out;
    EXPECT_LT(std::stod(simulated[1].str()), 30.0) << out;
}

// `call` holds the image at its reset entry; a breakpoint in the called operation stops there and
// continuing runs the calls to their end, which GDB sees as the program's exit.
TEST_F(GdbStops, CallHoldsTheImageForGdb) {
    const elf::SymbolTable symbols(image().symbols);
    const auto reset_entry = symbols.address_of("ResetISR");
    const auto rtc_init = symbols.address_of("rtc_init");
    ASSERT_TRUE(reset_entry && rtc_init);
    test_support::ScratchFolder folder{"opterm-gdb-call"};
    HeldEmulator emulator(folder.path(), {"call", image_path(), "rtc_init"});
    ASSERT_FALSE(emulator.port().empty()) << emulator.announced();
    EXPECT_NE(emulator.announced().find("opterm-emu call: GDB server on 127.0.0.1:"),
              std::string::npos);
    const std::string said = drive_gdb(folder.path(), image_path(), emulator.port(),
                                       {"print/x $pc", "break *" + hex_text(*rtc_init), "continue",
                                        "print/x $pc", "stepi", "print/x $pc", "continue"})
                                 .said;
    SCOPED_TRACE(said);
    EXPECT_EQ(printed(said, 1), reset_entry);
    EXPECT_EQ(printed(said, 2), rtc_init);
    const auto stepped = printed(said, 3);
    ASSERT_TRUE(stepped.has_value());
    EXPECT_TRUE(*stepped == *rtc_init + 2 || *stepped == *rtc_init + 4) << hex_text(*stepped);
    EXPECT_NE(said.find("exited normally"), std::string::npos);
    EXPECT_EQ(exit_status(emulator.wait()), 0) << emulator.err();
    EXPECT_NE(emulator.out().find("rtc_init()"), std::string::npos) << emulator.out();
}

// Detached inside a call, the calls go on alone to their end: their lines, status 0.
TEST_F(GdbStops, CallGoesOnAloneAfterGdbDetaches) {
    const elf::SymbolTable symbols(image().symbols);
    const auto rtc_init = symbols.address_of("rtc_init");
    ASSERT_TRUE(rtc_init.has_value());
    test_support::ScratchFolder folder{"opterm-gdb-call-detach"};
    HeldEmulator emulator(folder.path(), {"call", image_path(), "rtc_init", ",", "rtc_init"});
    ASSERT_FALSE(emulator.port().empty()) << emulator.announced();
    const std::string said = drive_gdb(folder.path(), image_path(), emulator.port(),
                                       {"break *" + hex_text(*rtc_init), "continue", "detach"})
                                 .said;
    SCOPED_TRACE(said);
    EXPECT_NE(said.find("(Remote target) detached"), std::string::npos);
    EXPECT_EQ(exit_status(emulator.wait()), 0) << emulator.err();
    EXPECT_NE(emulator.err().find("opterm-emu: GDB detached"), std::string::npos);
    // Both calls made, the second one past the cleared breakpoint.
    const std::string out = emulator.out();
    const auto first = out.find("rtc_init()");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("rtc_init()", first + 1), std::string::npos) << out;
}

// `screens` holds the image likewise; a breakpoint at the first screen function stops there, and
// GDB's kill ends the presentation as Ctrl-C does: status 130, no pictures.
TEST_F(GdbStops, ScreensHoldsTheImageForGdb) {
    const elf::SymbolTable symbols(image().symbols);
    const auto screen_1 = symbols.address_of("screen_1_display");
    ASSERT_TRUE(screen_1.has_value());
    test_support::ScratchFolder folder{"opterm-gdb-screens"};
    const fs::path pictures = folder / "pictures";
    HeldEmulator emulator(folder.path(), {"screens", image_path(), "--out", pictures.string()});
    ASSERT_FALSE(emulator.port().empty()) << emulator.announced();
    const std::string said =
        drive_gdb(folder.path(), image_path(), emulator.port(),
                  {"break *" + hex_text(*screen_1), "continue", "print/x $pc", "kill"})
            .said;
    SCOPED_TRACE(said);
    EXPECT_EQ(printed(said, 1), screen_1);
    EXPECT_EQ(exit_status(emulator.wait()), 130) << emulator.err();
    EXPECT_FALSE(fs::exists(pictures / "screen-01.png"));
}

// call and screens refuse a bad --gdb value as run does, before anything runs.
TEST_F(GdbStops, CallAndScreensRefuseBadGdbValuesBeforeTheRun) {
    test_support::ScratchFolder folder{"opterm-gdb-bad-steps"};
    const fs::path pictures = folder / "pictures";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"call", image_path(), "rtc_init", "--gdb", "70000"},
         "opterm-emu call: --gdb: bad port '70000': give a number 0..65535 (0: any free port)\n"},
        {{"call", image_path(), "rtc_init", "--gdb-allow-remote"},
         "opterm-emu call: --gdb-allow-remote needs --gdb HOST:PORT\n"},
        {{"screens", image_path(), "--out", pictures.string(), "--gdb", "0.0.0.0:3333"},
         "opterm-emu screens: --gdb: 0.0.0.0 is outside the loopback network, where anyone who "
         "reaches the port controls the image; add --gdb-allow-remote to listen there\n"},
        {{"screens", image_path(), "--out", pictures.string(), "--gdb"},
         "opterm-emu screens: option --gdb needs [HOST:]PORT\n"},
    };
    for (const auto& c : cases) {
        test_support::SpawnedTool tool(fs::path(OPTERM_BIN_DIR) / "opterm-emu", c.args,
                                       folder / "out", folder / "err");
        EXPECT_EQ(exit_status(tool.wait()), 2) << c.message;
        EXPECT_EQ(test_support::file_text(folder / "err"), c.message);
        EXPECT_EQ(test_support::file_text(folder / "out"), "");
        EXPECT_FALSE(fs::exists(pictures)) << "the run went ahead";
    }
}

}  // namespace
