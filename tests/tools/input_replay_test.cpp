// Exact replay of what reaches the board from outside: a run fed UART bytes and stopped by SIGTERM
// at a moment of the operating system's choosing, recorded with --record, and the run given the
// record with --replay write the same picture and trace and end at the same simulated instant, in
// both runners; a record that is not one is refused with the line that is wrong.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/run_summary_text.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spawned_tool.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/board_setup/outside_inputs.hpp"

namespace {
namespace input_replay {

namespace fs = std::filesystem;

class InputReplay : public ::testing::TestWithParam<const char*> {};

TEST_P(InputReplay, ARecordedRunStoppedFromOutsideIsReplayedExactly) {
    const std::string tool = GetParam();
    test_support::ScratchFolder folder{"input_replay"};
    std::vector<std::uint8_t> bytes(2000);
    std::mt19937 generator(25);
    std::generate(bytes.begin(), bytes.end(),
                  [&generator] { return static_cast<std::uint8_t>(generator()); });
    test_support::write_file_bytes(folder / "in.bin", bytes);
    std::vector<std::string> head{"run"};
    if (tool == "opterm-emu") {
        ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
        head.push_back(emu_test::target_image());
    }
    const auto args = [&](const std::string& name, std::vector<std::string> more) {
        std::vector<std::string> all = head;
        all.insert(all.end(),
                   {"--seconds", "86400", "--png", (folder / (name + ".png")).string(), "--vcd",
                    (folder / (name + ".vcd")).string(), "--trace", "uart0,i2c2"});
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const fs::path record = folder / "inputs.txt";
    {
        test_support::SpawnedTool first(
            fs::path(OPTERM_BIN_DIR) / tool,
            args("first", {"--uart-in", (folder / "in.bin").string(), "--record", record.string()}),
            folder / "first.out", folder / "first.err");
        ASSERT_TRUE(
            first.wait_until([&] { return first.catches(SIGTERM); }, std::chrono::seconds(30)));
        // The trace streams into its file of its own beside first.vcd until the run ends: once
        // it holds something, the run is under way.
        const auto tracing = [&] {
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(folder.path(), ignored)) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with(".first.vcd.") && entry.file_size(ignored) > 0) {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(first.wait_until(tracing, std::chrono::seconds(120)));
        first.signal(SIGTERM);
        const int status = first.wait();
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 130) << test_support::file_text(folder / "first.err");
    }
    const std::string recorded = test_support::file_text(record);
    EXPECT_TRUE(recorded.starts_with("opterm outside inputs 1\n0 uart 0x")) << recorded;
    EXPECT_NE(recorded.find(" stop SIGTERM\n"), std::string::npos) << recorded;

    test_support::SpawnedTool again(fs::path(OPTERM_BIN_DIR) / tool,
                                    args("again", {"--replay", record.string()}),
                                    folder / "again.out", folder / "again.err");
    const int status = again.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << test_support::file_text(folder / "again.err");
    const std::string first_out = test_support::file_text(folder / "first.out");
    EXPECT_NE(first_out.find(" s simulated (SIGTERM)\n"), std::string::npos) << first_out;
    EXPECT_EQ(
        test_support::summary_without_wall_time(test_support::file_text(folder / "again.out")),
        test_support::summary_without_wall_time(first_out));
    EXPECT_TRUE(test_support::file_bytes(folder / "again.png") ==
                test_support::file_bytes(folder / "first.png"));
    EXPECT_TRUE(test_support::file_bytes(folder / "again.vcd") ==
                test_support::file_bytes(folder / "first.vcd"));
}

INSTANTIATE_TEST_SUITE_P(BothRunners, InputReplay, ::testing::Values("opterm-sim", "opterm-emu"),
                         [](const ::testing::TestParamInfo<const char*>& runner) {
                             return std::string(runner.param) == "opterm-sim" ? "Sim" : "Emu";
                         });

TEST(OutsideInputs, ARecordThatIsNotOneIsRefusedNamingItsLine) {
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"another first line", "opterm inputs\n",
         "not a record of outside inputs (its first line is not 'opterm outside inputs 1' or "
         "'opterm outside inputs 2')"},
        {"time going back", "opterm outside inputs 1\n50 uart 0x41\n49 uart 0x42\n",
         "line 3 is no input ('49 uart 0x42')"},
        {"a byte that is no hex byte", "opterm outside inputs 1\n5 uart 0x4G\n",
         "line 2 is no input ('5 uart 0x4G')"},
        {"an unknown input", "opterm outside inputs 1\n5 gdb attach\n",
         "line 2 is no input ('5 gdb attach')"},
        {"an unknown cause", "opterm outside inputs 1\n5 stop SIGKILL\n",
         "line 2 is no input ('5 stop SIGKILL')"},
        {"words after a byte", "opterm outside inputs 1\n5 uart 0x41 0x42\n",
         "line 2 is no input ('5 uart 0x41 0x42')"},
        {"a debugger's entry in version 1", "opterm outside inputs 1\n5 gdb 3 halt step\n",
         "line 2 is no input ('5 gdb 3 halt step')"},
        {"instructions going back", "opterm outside inputs 2\n5 gdb 3 halt step\n6 gdb 2 kill\n",
         "line 3 is no input ('6 gdb 2 kill')"},
        {"an address of fewer digits", "opterm outside inputs 2\n5 gdb 3 memory 0x2000 4d\n",
         "line 2 is no input ('5 gdb 3 memory 0x2000 4d')"},
        {"half a byte", "opterm outside inputs 2\n5 gdb 3 registers 0a1\n",
         "line 2 is no input ('5 gdb 3 registers 0a1')"},
        {"no bytes", "opterm outside inputs 2\n5 gdb 3 register 12\n",
         "line 2 is no input ('5 gdb 3 register 12')"},
        {"an unknown halt", "opterm outside inputs 2\n5 gdb 3 halt nap\n",
         "line 2 is no input ('5 gdb 3 halt nap')"},
        {"words after a kill", "opterm outside inputs 2\n5 gdb 3 kill now\n",
         "line 2 is no input ('5 gdb 3 kill now')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(board_setup::parse_outside_inputs(c.text, error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    const auto inputs = board_setup::parse_outside_inputs(
        "opterm outside inputs 1\n0 uart 0x0A\n7 uart-end\n9 stop window closed\n", error);
    ASSERT_TRUE(inputs) << error;
    ASSERT_EQ(inputs->size(), 3u);
    EXPECT_EQ((*inputs)[0].byte, 0x0A);
    EXPECT_EQ((*inputs)[1].kind, board_setup::OutsideInput::Kind::UartEnd);
    EXPECT_EQ((*inputs)[2].cause, "window closed");
    EXPECT_EQ(board_setup::outside_inputs_text(*inputs),
              "opterm outside inputs 1\n0 uart 0x0A\n7 uart-end\n9 stop window closed\n");
}

TEST(OutsideInputs, ADebuggersEntriesKeepTheirPlacesAndBytes) {
    const std::string text =
        "opterm outside inputs 2\n"
        "3 uart 0x41\n"
        "10 gdb 4 halt breakpoint\n"
        "10 gdb 4 memory 0x20002FAC 4d00\n"
        "10 gdb 4 register 15 d0050000\n"
        "12 gdb 6 registers 0102\n"
        "12 gdb 6 reset\n"
        "20 gdb 9 detach\n"
        "30 gdb 14 halt attach\n"
        "40 gdb 20 kill\n";
    std::string error;
    const auto inputs = board_setup::parse_outside_inputs(text, error);
    ASSERT_TRUE(inputs) << error;
    using Kind = board_setup::OutsideInput::Kind;
    ASSERT_EQ(inputs->size(), 9u);
    EXPECT_FALSE((*inputs)[0].from_debugger());
    const board_setup::OutsideInput& memory = (*inputs)[2];
    EXPECT_EQ(memory.kind, Kind::DebuggerMemory);
    EXPECT_EQ(memory.cycle, 10u);
    EXPECT_EQ(memory.instructions, 4u);
    EXPECT_EQ(memory.place, 0x20002FACu);
    EXPECT_EQ(memory.bytes, (std::vector<std::uint8_t>{0x4D, 0x00}));
    EXPECT_EQ((*inputs)[3].place, 15u);
    EXPECT_EQ((*inputs)[3].bytes, (std::vector<std::uint8_t>{0xD0, 0x05, 0x00, 0x00}));
    EXPECT_EQ((*inputs)[5].kind, Kind::DebuggerReset);
    EXPECT_EQ((*inputs)[6].kind, Kind::DebuggerDetach);
    EXPECT_EQ((*inputs)[7].cause, "attach");
    EXPECT_EQ((*inputs)[8].kind, Kind::DebuggerKill);
    EXPECT_EQ(board_setup::outside_inputs_text(*inputs), text);
}

}  // namespace input_replay
}  // namespace
