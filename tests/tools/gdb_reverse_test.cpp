// GDB's reverse execution on the real image, driven by gdb-multiarch in batch mode: backward single
// steps through the instructions the image's symbol table places, a watchpoint run backwards that
// stops at the store of the main loop's previous pass, the store that formed the null pointer of
// broken-null-write.elf found backwards from its fault, the beginning of the history, and the
// server's refusal where a replay would meet an outside input twice.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/gdb_client.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/elf/symbol_table.hpp"
#include "tools/opterm-emu/commands.hpp"

namespace {
namespace gdb_reverse {

namespace fs = std::filesystem;

using test_support::hex_text;

// Every "$N = 0x..." the session printed, in order.
std::vector<std::uint32_t> printed_words(const std::string& said) {
    std::vector<std::uint32_t> words;
    const std::regex printed("\\$[0-9]+ = 0x([0-9a-f]+)\n");
    for (auto it = std::sregex_iterator(said.begin(), said.end(), printed);
         it != std::sregex_iterator(); ++it) {
        words.push_back(static_cast<std::uint32_t>(std::stoul((*it)[1].str(), nullptr, 16)));
    }
    return words;
}

// Every "(N cycles at" of monitor time, in order.
std::vector<std::uint64_t> cycles_told(const std::string& said) {
    std::vector<std::uint64_t> cycles;
    const std::regex told("\\(([0-9]+) cycles at");
    for (auto it = std::sregex_iterator(said.begin(), said.end(), told);
         it != std::sregex_iterator(); ++it) {
        cycles.push_back(std::stoull((*it)[1].str()));
    }
    return cycles;
}

class GdbReverse : public emu_test::TargetImageTest {
  protected:
    void SetUp() override {
        emu_test::TargetImageTest::SetUp();
        ASSERT_TRUE(fs::exists(test_support::kGdbClient))
            << "no " << test_support::kGdbClient << ": scripts/install-deps installs it";
    }
    test_support::GdbTranscript session(const std::string& image, const std::string& seconds,
                                        const std::vector<std::string>& commands,
                                        const std::vector<std::string>& options = {}) {
        std::vector<std::string> args{"run",   image,   "--seconds",
                                      seconds, "--png", (folder_ / "end.png").string()};
        args.insert(args.end(), options.begin(), options.end());
        test_support::HeldEmulator emulator(folder_.path(), args);
        EXPECT_FALSE(emulator.port().empty()) << emulator.announced();
        auto gdb = test_support::drive_gdb(folder_.path(), image, emulator.port(), commands);
        emulator.wait();
        return gdb;
    }

    test_support::ScratchFolder folder_{"gdb_reverse"};
};

// The sessions that run the image through its 17.8 s start-up: a suite of their own, run in the
// plain host build only (tests/CMakeLists.txt).
class GdbReverseAfterStartUp : public GdbReverse {};

TEST_F(GdbReverse, BackwardStepsRetraceTheInstructionsAndTheirCycles) {
    const elf::SymbolTable symbols(image().symbols);
    const auto rtc_init = symbols.address_of("rtc_init");
    const auto start_up = symbols.address_of("start_up");
    ASSERT_TRUE(rtc_init && start_up);
    std::vector<std::string> commands = {"break rtc_init", "continue", "delete"};
    for (int i = 0; i < 3; ++i) {
        commands.insert(commands.end(), {"print/x $pc", "monitor time", "stepi"});
    }
    for (int i = 0; i < 4; ++i) {
        commands.insert(commands.end(), {"print/x $pc", "monitor time", "reverse-stepi"});
    }
    commands.insert(commands.end(), {"print/x $pc", "monitor time"});
    const auto gdb = session(image_path(), "1", commands);
    SCOPED_TRACE(gdb.said);

    // rtc_init begins with three 16-bit instructions (push, two loads), called from start_up.
    const std::vector<std::uint32_t> pcs = printed_words(gdb.said);
    const std::uint32_t f = *rtc_init;
    ASSERT_EQ(pcs.size(), 8u);
    EXPECT_EQ(pcs, (std::vector<std::uint32_t>{f, f + 2, f + 4, f + 6, f + 4, f + 2, f, pcs[7]}));
    EXPECT_GT(pcs[7], *start_up) << "the step before rtc_init's first is start_up's call";
    EXPECT_LT(pcs[7], *start_up + 0x40);
    // Back at each instruction at the very cycle the forward steps met it.
    const std::vector<std::uint64_t> cycles = cycles_told(gdb.said);
    ASSERT_EQ(cycles.size(), 8u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cycles[6 - i], cycles[i]) << "instruction " << i;
    }
    EXPECT_LT(cycles[7], cycles[0]);
}

TEST_F(GdbReverseAfterStartUp, AWatchpointRunBackwardsStopsAtTheStoreOfThePreviousPass) {
    const elf::SymbolTable symbols(image().symbols);
    const auto read_time = symbols.address_of("ReadRtcTime");
    ASSERT_TRUE(read_time);
    // The main loop reads the clock chip's seconds into rtc_sec each pass, several passes a
    // second: held where a pass begins with the seconds 3 past the first reading, the latest
    // change of rtc_sec lies in a pass before, and the one before that a second earlier.
    const auto gdb =
        session(image_path(), "30",
                {"break rtc_run", "continue", "continue", "delete", "set $later = rtc_sec + 3",
                 "tbreak rtc_run if rtc_sec == $later", "continue", "print/x (unsigned)rtc_sec",
                 "monitor time", "watch rtc_sec", "reverse-continue", "print/x $pc",
                 "print/x (unsigned)rtc_sec", "monitor time", "reverse-continue", "print/x $pc",
                 "print/x (unsigned)rtc_sec", "monitor time"});
    SCOPED_TRACE(gdb.said);
    const std::vector<std::uint32_t> words = printed_words(gdb.said);
    const std::vector<std::uint64_t> cycles = cycles_told(gdb.said);
    ASSERT_EQ(words.size(), 5u);
    ASSERT_EQ(cycles.size(), 3u);
    // Each stop is at the store in ReadRtcTime, before it executes: rtc_sec still holds the
    // second before (the clock chip counts whole seconds).
    for (const std::uint32_t pc : {words[1], words[3]}) {
        EXPECT_GT(pc, *read_time);
        EXPECT_LT(pc, *read_time + 0x100);
    }
    EXPECT_EQ(words[2], words[0] - 1);
    EXPECT_EQ(words[4], words[0] - 2);
    const std::uint64_t kSecond = 16'000'000;
    EXPECT_EQ(words[1], words[3]) << "the same store";
    EXPECT_LT(cycles[0] - cycles[1], kSecond) << "a pass before";
    EXPECT_GT(cycles[1] - cycles[2], kSecond * 9 / 10) << "a second earlier";
    EXPECT_LT(cycles[1] - cycles[2], kSecond * 11 / 10);
    EXPECT_TRUE(std::regex_search(gdb.said, std::regex("Hardware watchpoint [0-9]+: rtc_sec")));
}

TEST_F(GdbReverseAfterStartUp, FromTheNullWriteBackToTheStoreThatFormedThePointer) {
    const fs::path broken = fs::path(image_path()).parent_path() / "broken-null-write.elf";
    std::string error;
    const auto elf = elf::load_elf(broken.string(), error);
    ASSERT_TRUE(elf) << error;
    const elf::SymbolTable symbols(elf->symbols);
    const auto function = symbols.address_of("store_through_null_pointer");
    ASSERT_TRUE(function);
    // The pointer lives in the function's frame (a volatile at sp + 4): watched where the fault
    // left the stack, the last write before the fault is the one that stored the null pointer.
    const auto gdb =
        session(broken.string(), "20",
                {"continue", "print/x $pc", "print/x $r3", "watch -l *(unsigned int *)($sp + 4)",
                 "reverse-continue", "print/x $pc", "print/x $r3"});
    SCOPED_TRACE(gdb.said);
    const std::vector<std::uint32_t> words = printed_words(gdb.said);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_GT(words[0], *function) << "the fault is in store_through_null_pointer";
    EXPECT_EQ(words[1], 0u) << "through a null pointer";
    EXPECT_GT(words[2], *function);
    EXPECT_LT(words[2], words[0]) << "the pointer was stored before the store through it";
    EXPECT_EQ(words[3], 0u) << "the null pointer about to be stored";
}

// GDB's first stepi at the reset entry takes two instructions; two backward steps bring it back,
// a third finds nothing before.
TEST_F(GdbReverse, TheHistoryBeginsWhereGdbFirstHeldTheImage) {
    const auto gdb =
        session(image_path(), "1",
                {"stepi", "reverse-stepi", "reverse-stepi", "reverse-stepi", "monitor time"});
    SCOPED_TRACE(gdb.said);
    EXPECT_NE(gdb.said.find("No more reverse-execution history."), std::string::npos);
    EXPECT_EQ(cycles_told(gdb.said), (std::vector<std::uint64_t>{0}));
}

TEST_F(GdbReverse, IsRefusedWhereAReplayWouldMeetAnOutsideInputTwice) {
    const auto gdb = session(image_path(), "1",
                             {"stepi", "reverse-stepi", "monitor history",
                              "monitor load " + (folder_ / "any.state").string()},
                             {"--vcd", (folder_ / "trace.vcd").string()});
    SCOPED_TRACE(gdb.said);
    EXPECT_NE(gdb.said.find("Target remote does not support this command."), std::string::npos);
    EXPECT_NE(gdb.said.find("no reverse execution: --vcd writes the trace as the run goes"),
              std::string::npos);
    EXPECT_NE(gdb.said.find("monitor load: not here: --vcd writes the trace as the run goes"),
              std::string::npos);
}

// monitor save and load: a state written where GDB holds the image and put back after two steps
// returns the image to that instruction and cycle; a file that is no state is neither read nor
// overwritten; a state that `call` saved, from which no run goes on, is refused and the image
// stays where it was.
TEST_F(GdbReverse, MonitorSaveAndLoadReturnToTheSavedInstruction) {
    const elf::SymbolTable symbols(image().symbols);
    const auto rtc_init = symbols.address_of("rtc_init");
    ASSERT_TRUE(rtc_init);
    const std::string saved = (folder_ / "held.state").string();
    const std::string notes = (folder_ / "notes.txt").string();
    folder_.write("notes.txt", "not a state\n");
    const std::string after_call = (folder_ / "call.state").string();
    ASSERT_EQ(test_support::run_command(opterm_emu::run_main, {"call", image_path(), "--save-state",
                                                               after_call, "Init_SSI1"})
                  .status,
              0);
    const auto gdb =
        session(image_path(), "1",
                {"break rtc_init", "continue", "delete", "monitor save " + saved, "print/x $pc",
                 "monitor time", "stepi", "stepi", "print/x $pc", "monitor load " + saved,
                 "maintenance flush register-cache", "print/x $pc", "monitor time",
                 "monitor load " + notes, "monitor save " + notes, "monitor load " + after_call,
                 "maintenance flush register-cache", "print/x $pc"});
    SCOPED_TRACE(gdb.said);
    EXPECT_EQ(printed_words(gdb.said),
              (std::vector<std::uint32_t>{*rtc_init, *rtc_init + 4, *rtc_init, *rtc_init}));
    EXPECT_NE(gdb.said.find("monitor load: '" + after_call +
                            "' was saved between the operations of call"),
              std::string::npos);
    const std::vector<std::uint64_t> cycles = cycles_told(gdb.said);
    ASSERT_EQ(cycles.size(), 2u);
    EXPECT_EQ(cycles[0], cycles[1]);
    EXPECT_NE(gdb.said.find("monitor load: '" + notes + "': not a state file"), std::string::npos);
    EXPECT_NE(
        gdb.said.find("monitor save: '" + notes + "' exists and is no state file: not overwritten"),
        std::string::npos);
    EXPECT_EQ(test_support::file_text(notes), "not a state\n");
}

}  // namespace gdb_reverse
}  // namespace
