// A GDB session recorded with the run (opterm-emu run --gdb --record) and replayed without GDB
// (--replay): a session with breakpoints, steps, a register write and writes of the seconds the
// panel shows, ended by a kill, gives the replay the same picture, trace, memory image, summary
// and exit status; the same record without the writes is not the way that run went, and its
// replay says so. While a run is recorded, GDB may not run it backwards nor load a state.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/gdb_client.hpp"
#include "tests/support/gdb_raw_client.hpp"
#include "tests/support/png_picture.hpp"
#include "tests/support/run_summary_text.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spawned_tool.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/elf/symbol_table.hpp"
#include "tools/lib/panel_text/text_reader.hpp"

namespace {
namespace gdb_record {

namespace fs = std::filesystem;

// The closing line of opterm-emu's output: the instructions executed and the stack's high water.
std::string image_figures(const std::string& out) {
    const std::size_t at = out.find("image: ");
    return at == std::string::npos ? "" : out.substr(at);
}

// `text` without its lines that hold `word`.
std::string without_lines_holding(const std::string& text, const std::string& word) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(word) == std::string::npos) {
            kept += line + "\n";
        }
    }
    return kept;
}

class GdbRecord : public emu_test::TargetImageTest {
  protected:
    void SetUp() override {
        emu_test::TargetImageTest::SetUp();
        ASSERT_TRUE(fs::exists(test_support::kGdbClient))
            << "no " << test_support::kGdbClient << ": scripts/install-deps installs it";
    }

    // opterm-emu run with `args` after the image, in the folder; its wait status.
    int run(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), {"run", image_path()});
        test_support::SpawnedTool tool(fs::path(OPTERM_BIN_DIR) / "opterm-emu", args,
                                       folder_ / (name + ".out"), folder_ / (name + ".err"));
        return tool.wait();
    }

    // The raw client's `M` packet: 77 into the seconds at `rtc_sec`.
    static void write_seconds(test_support::RawClient& client, std::uint32_t rtc_sec) {
        char write[48];
        std::snprintf(write, sizeof write, "M%x,1:4d", static_cast<unsigned>(rtc_sec));
        client.send_packet(write);
        EXPECT_EQ(client.next_reply(), "OK");
    }

    // Continues the held run to its end (exit status 0); its output kept as first.out.
    void run_to_the_end(test_support::RawClient& client, test_support::HeldEmulator& held) {
        client.send_packet("c");
        EXPECT_EQ(client.next_reply(), "W00");
        const int status = held.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << held.err();
        fs::copy_file(folder_ / "emu.out", folder_ / "first.out");
    }

    test_support::ScratchFolder folder_{"gdb_record"};
};

TEST_F(GdbRecord, ASessionEndedByAKillIsReplayedWithoutGdbByteForByte) {
    const elf::SymbolTable symbols(image().symbols);
    const auto rtc_sec = symbols.address_of("rtc_sec");
    ASSERT_TRUE(rtc_sec);
    // The main loop shows the seconds from 18 s on: the session starts from a state there.
    const std::string state = (folder_ / "at18.state").string();
    ASSERT_EQ(run("save", {"--seconds", "18.5", "--save-state", state + "@18", "--png",
                           (folder_ / "save.png").string()}),
              0)
        << test_support::file_text(folder_ / "save.err");
    test_support::write_file_bytes(folder_ / "uart.bin", {'1', '2', '3', '\r'});
    const auto outputs = [&](const std::string& name) {
        return std::vector<std::string>{"--seconds",    "20",
                                        "--load-state", state,
                                        "--png",        (folder_ / (name + ".png")).string(),
                                        "--vcd",        (folder_ / (name + ".vcd")).string(),
                                        "--trace",      "display,uart0",
                                        "--fram-image", (folder_ / (name + ".fram")).string()};
    };
    const std::string record = (folder_ / "session.txt").string();
    std::vector<std::string> recorded = outputs("first");
    recorded.insert(recorded.end(),
                    {"--record", record, "--uart-in", (folder_ / "uart.bin").string()});
    // Two passes of the main loop held where they show the seconds: the first given 77 after two
    // steps, the second 42, each drawn (finish) before the next; the kill ends the run there.
    {
        std::vector<std::string> args = recorded;
        args.insert(args.begin(), {"run", image_path()});
        test_support::HeldEmulator held(folder_.path(), args);
        ASSERT_FALSE(held.port().empty()) << held.announced();
        const auto gdb =
            test_support::drive_gdb(folder_.path(), image_path(), held.port(),
                                    {"break show_seconds", "continue", "set var $r12 = 0x1234",
                                     "stepi", "stepi", "set var rtc_sec = 77", "finish", "continue",
                                     "set var rtc_sec = 42", "finish", "kill"});
        const int status = held.wait();
        ASSERT_TRUE(WIFEXITED(status)) << gdb.said;
        ASSERT_EQ(WEXITSTATUS(status), 130) << held.err() << gdb.said;
        fs::copy_file(folder_ / "emu.out", folder_ / "first.out");
    }
    const std::string text = test_support::file_text(record);
    SCOPED_TRACE(text);
    char write_77[40];
    std::snprintf(write_77, sizeof write_77, " memory 0x%08X 4d\n",
                  static_cast<unsigned>(*rtc_sec));
    char write_42[40];
    std::snprintf(write_42, sizeof write_42, " memory 0x%08X 2a\n",
                  static_cast<unsigned>(*rtc_sec));
    EXPECT_TRUE(text.starts_with("opterm outside inputs 2\n"));
    EXPECT_NE(text.find(" uart 0x31\n"), std::string::npos);
    EXPECT_NE(text.find(" halt breakpoint\n"), std::string::npos);
    EXPECT_NE(text.find(" register 12 34120000\n"), std::string::npos);
    EXPECT_NE(text.find(write_77), std::string::npos);
    EXPECT_LT(text.find(write_77), text.find(write_42));
    EXPECT_TRUE(text.ends_with(" kill\n"));

    const int again = run("again", [&] {
        std::vector<std::string> args = outputs("again");
        args.insert(args.end(), {"--replay", record});
        return args;
    }());
    ASSERT_TRUE(WIFEXITED(again));
    EXPECT_EQ(WEXITSTATUS(again), 130) << test_support::file_text(folder_ / "again.err");
    const std::string first_out = test_support::file_text(folder_ / "first.out");
    EXPECT_NE(first_out.find("(stop requested)\n"), std::string::npos) << first_out;
    EXPECT_EQ(
        test_support::summary_without_wall_time(test_support::file_text(folder_ / "again.out")),
        test_support::summary_without_wall_time(first_out));
    EXPECT_EQ(image_figures(test_support::file_text(folder_ / "again.out")),
              image_figures(first_out));
    EXPECT_NE(image_figures(first_out), "");
    for (const char* output : {".png", ".vcd", ".fram"}) {
        SCOPED_TRACE(output);
        EXPECT_TRUE(test_support::file_bytes(folder_ / (std::string("again") + output)) ==
                    test_support::file_bytes(folder_ / (std::string("first") + output)));
    }

    // The host build has no processor for GDB's entries.
    {
        test_support::SpawnedTool sim(fs::path(OPTERM_BIN_DIR) / "opterm-sim",
                                      {"run", "--replay", record}, folder_ / "sim.out",
                                      folder_ / "sim.err");
        const int refused = sim.wait();
        ASSERT_TRUE(WIFEXITED(refused));
        EXPECT_EQ(WEXITSTATUS(refused), 2);
        EXPECT_EQ(test_support::file_text(folder_ / "sim.err"),
                  "opterm-sim run: --replay: '" + record +
                      "': its GDB entries are replayed by opterm-emu only\n");
    }

    // A state saved midway would be taken where no entry's place is checked: refused.
    const int midway =
        run("midway", {"--seconds", "20", "--load-state", state, "--save-state",
                       (folder_ / "mid.state").string() + "@18.05", "--replay", record});
    ASSERT_TRUE(WIFEXITED(midway));
    EXPECT_EQ(WEXITSTATUS(midway), 2);
    EXPECT_EQ(test_support::file_text(folder_ / "midway.err"),
              "opterm-emu run: --replay: '" + record +
                  "': its GDB entries do not go with --save-state FILE@S\n");
    EXPECT_FALSE(fs::exists(folder_ / "mid.state"));

    // The panel shows the seconds the session wrote last.
    const test_support::PngPicture picture = test_support::read_png(folder_ / "again.png");
    ASSERT_TRUE(picture.ok) << picture.error;
    const auto runs = panel_text::read_all_text(
        {static_cast<int>(picture.width), static_cast<int>(picture.height), picture.rgb});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "42");
    EXPECT_EQ(runs[0].x, 4);
    EXPECT_EQ(runs[0].y, 103);

    // Without the writes the run takes another way (other digits drawn): the kill is not on it,
    // and the replay says so and fails.
    const std::string unwritten_text = without_lines_holding(text, " memory ");
    test_support::write_file_bytes(folder_ / "unwritten.txt",
                                   {unwritten_text.begin(), unwritten_text.end()});
    const int unwritten = run("unwritten", [&] {
        std::vector<std::string> args = outputs("unwritten");
        args.insert(args.end(), {"--replay", (folder_ / "unwritten.txt").string()});
        return args;
    }());
    ASSERT_TRUE(WIFEXITED(unwritten));
    EXPECT_EQ(WEXITSTATUS(unwritten), 1);
    EXPECT_NE(test_support::file_text(folder_ / "unwritten.err")
                  .find("opterm-emu run: --replay: the GDB entry at cycle "),
              std::string::npos);
}

// Packets as a client sends them at moments of the wall clock's choosing: GDB's interrupt twice in
// mid-run, all registers written back (G), one register (P), memory (M) and the monitor's reset.
// The replay applies them at the instructions where the image stood and ends as the session did.
TEST_F(GdbRecord, InterruptsAndEveryKindOfWriteAreReplayedInPlace) {
    const elf::SymbolTable symbols(image().symbols);
    const auto rtc_sec = symbols.address_of("rtc_sec");
    ASSERT_TRUE(rtc_sec);
    const auto outputs = [&](const std::string& name) {
        return std::vector<std::string>{"--seconds", "1",
                                        "--png",     (folder_ / (name + ".png")).string(),
                                        "--vcd",     (folder_ / (name + ".vcd")).string(),
                                        "--trace",   "i2c2,ssi1,timers"};
    };
    const std::string record = (folder_ / "session.txt").string();
    {
        std::vector<std::string> args = outputs("first");
        args.insert(args.begin(), {"run", image_path()});
        args.insert(args.end(), {"--record", record});
        test_support::HeldEmulator held(folder_.path(), args);
        ASSERT_FALSE(held.port().empty()) << held.announced();
        test_support::RawClient client(held.port());
        ASSERT_TRUE(client.connected());
        const auto interrupt = [&] {
            client.send_packet("c");
            client.send_bytes("\x03");
            const std::string stop = client.next_reply();
            EXPECT_TRUE(stop.starts_with("T02")) << stop;
        };
        interrupt();
        client.send_packet("g");
        const std::string registers = client.next_reply();
        client.send_packet("G" + registers);
        EXPECT_EQ(client.next_reply(), "OK");
        client.send_packet("Pc=efbeadde");  // r12, the call's scratch register
        EXPECT_EQ(client.next_reply(), "OK");
        write_seconds(client, *rtc_sec);
        interrupt();
        client.send_packet("qRcmd,7265736574");  // "reset"
        EXPECT_EQ(client.next_reply(), "OK");
        run_to_the_end(client, held);
    }
    const std::string text = test_support::file_text(record);
    SCOPED_TRACE(text);
    for (const char* line : {" halt interrupt\n", " registers ", " register 12 efbeadde\n",
                             " memory 0x", " reset\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    const int again = run("again", [&] {
        std::vector<std::string> args = outputs("again");
        args.insert(args.end(), {"--replay", record});
        return args;
    }());
    ASSERT_TRUE(WIFEXITED(again));
    EXPECT_EQ(WEXITSTATUS(again), 0) << test_support::file_text(folder_ / "again.err");
    EXPECT_EQ(test_support::file_text(folder_ / "again.err"), "");
    EXPECT_EQ(
        test_support::summary_without_wall_time(test_support::file_text(folder_ / "again.out")),
        test_support::summary_without_wall_time(test_support::file_text(folder_ / "first.out")));
    EXPECT_EQ(image_figures(test_support::file_text(folder_ / "again.out")),
              image_figures(test_support::file_text(folder_ / "first.out")));
    for (const char* output : {".png", ".vcd"}) {
        SCOPED_TRACE(output);
        EXPECT_TRUE(test_support::file_bytes(folder_ / (std::string("again") + output)) ==
                    test_support::file_bytes(folder_ / (std::string("first") + output)));
    }
}

// Single steps by the `s` packet through SysCtlClockSet, whose field reads run IT blocks (as the
// image is compiled): each step out of an IT instruction takes its whole block, counted and
// charged as a run does, so a write after the steps lands on the replay's way.
TEST_F(GdbRecord, SingleStepsThroughItBlocksKeepTheRunsCountsAndCycles) {
    const elf::SymbolTable symbols(image().symbols);
    const auto clock_set = symbols.address_of("_Z14SysCtlClockSetm");
    const auto rtc_sec = symbols.address_of("rtc_sec");
    ASSERT_TRUE(clock_set && rtc_sec);
    const std::string record = (folder_ / "session.txt").string();
    {
        test_support::HeldEmulator held(folder_.path(),
                                        {"run", image_path(), "--seconds", "0.5", "--png",
                                         (folder_ / "first.png").string(), "--record", record});
        ASSERT_FALSE(held.port().empty()) << held.announced();
        test_support::RawClient client(held.port());
        ASSERT_TRUE(client.connected());
        char point[32];
        std::snprintf(point, sizeof point, ",%x,2", static_cast<unsigned>(*clock_set & ~1u));
        client.send_packet(std::string("Z0") + point);
        EXPECT_EQ(client.next_reply(), "OK");
        client.send_packet("c");
        EXPECT_TRUE(client.next_reply().starts_with("T05"));
        client.send_packet(std::string("z0") + point);
        EXPECT_EQ(client.next_reply(), "OK");
        for (int i = 0; i < 30; ++i) {
            client.send_packet("s");
            const std::string stop = client.next_reply();
            ASSERT_TRUE(stop.starts_with("T05")) << stop;
        }
        write_seconds(client, *rtc_sec);
        run_to_the_end(client, held);
    }
    const std::string text = test_support::file_text(record);
    EXPECT_NE(text.find(" halt step\n"), std::string::npos) << text;
    const int again = run("again", {"--seconds", "0.5", "--png", (folder_ / "again.png").string(),
                                    "--replay", record});
    ASSERT_TRUE(WIFEXITED(again));
    EXPECT_EQ(WEXITSTATUS(again), 0) << test_support::file_text(folder_ / "again.err");
    // The closing line counts the instructions: the steps' run executed what the replay does.
    const std::string first_out = test_support::file_text(folder_ / "first.out");
    EXPECT_NE(image_figures(first_out), "");
    EXPECT_EQ(image_figures(test_support::file_text(folder_ / "again.out")),
              image_figures(first_out));
}

// Reverse execution would branch the recorded timeline and a loaded state come from outside it:
// both are refused, and the image stays at the instruction and cycle where GDB held it.
TEST_F(GdbRecord, ReverseExecutionAndMonitorLoadAreRefusedWhileRecording) {
    const std::string record = (folder_ / "session.txt").string();
    test_support::HeldEmulator held(folder_.path(),
                                    {"run", image_path(), "--seconds", "1", "--png",
                                     (folder_ / "end.png").string(), "--record", record});
    ASSERT_FALSE(held.port().empty()) << held.announced();
    const auto gdb = test_support::drive_gdb(
        folder_.path(), image_path(), held.port(),
        {"stepi", "monitor time", "reverse-stepi", "monitor load " + (folder_ / "a.state").string(),
         "monitor history", "monitor time", "continue"});
    SCOPED_TRACE(gdb.said);
    const int status = held.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << held.err();
    EXPECT_NE(gdb.said.find("Target remote does not support this command."), std::string::npos);
    EXPECT_NE(gdb.said.find("no reverse execution: --record keeps the run's one timeline"),
              std::string::npos);
    EXPECT_NE(gdb.said.find("monitor load: not here: --record keeps the run's one timeline"),
              std::string::npos);
    const std::size_t first = gdb.said.find("simulated time ");
    const std::size_t second = gdb.said.find("simulated time ", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(gdb.said.substr(second, gdb.said.find('\n', second) - second),
              gdb.said.substr(first, gdb.said.find('\n', first) - first));
    // Only the halts of the steps are recorded: nothing reached the board.
    const std::string text = test_support::file_text(record);
    EXPECT_TRUE(text.starts_with("opterm outside inputs 2\n")) << text;
    EXPECT_EQ(text.find(" memory "), std::string::npos) << text;
    EXPECT_EQ(text.find(" register"), std::string::npos) << text;
}

}  // namespace gdb_record
}  // namespace
