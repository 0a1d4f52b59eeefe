// States of the host-built firmware in `opterm-sim call`: a session split at a state, its second
// half run from the file in a process of its own (the program placed elsewhere in memory), writes
// what the session that never stopped writes, byte for byte; a state cut short, changed in a byte
// or made by another program holding the firmware is refused with one line, and nothing runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spawned_tool.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {
namespace sim_call_state {

namespace fs = std::filesystem;

// opterm-sim run as a process of its own: its exit status and both streams.
test_support::CommandOutcome spawn_sim(const test_support::ScratchFolder& folder,
                                       const std::string& name,
                                       const std::vector<std::string>& args) {
    const fs::path out = folder / (name + ".out");
    const fs::path err = folder / (name + ".err");
    test_support::SpawnedTool tool(fs::path(OPTERM_BIN_DIR) / "opterm-sim", args, out, err);
    const int status = tool.wait();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test_support::file_text(out),
            test_support::file_text(err)};
}

// The lines of the operations (each result with its time), without the files named after them.
std::string operation_lines(const std::string& out) {
    std::string lines;
    std::size_t from = 0;
    while (from < out.size()) {
        const std::size_t end = out.find('\n', from);
        const std::string line = out.substr(from, end - from);
        if (!line.starts_with("panel picture: ") && !line.starts_with("state: ")) {
            lines += line + "\n";
        }
        from = end == std::string::npos ? out.size() : end + 1;
    }
    return lines;
}

class SimCallState : public ::testing::Test {
  protected:
    std::string at(const std::string& name) const { return (folder_ / name).string(); }
    std::vector<std::string> images(const std::string& prefix) const {
        return {"--fram-image", at(prefix + "-fram.bin"), "--flash-image",
                at(prefix + "-flash.bin")};
    }
    static std::vector<std::string> joined(std::vector<std::string> a,
                                           const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    test_support::ScratchFolder folder_{"sim_call_state"};
};

// The start-up draws the grey screen and a screen's texts (the string writer's `string` left
// pointing at the last one, a text of the program's read-only data), then the serial memories
// are written and read. Split after the screen, the second process must find `string` where its
// own copy of the program keeps that text, and save it back as the whole session does.
TEST_F(SimCallState, ASessionSplitAtAStateWritesWhatTheWholeSessionWrites) {
    const std::vector<std::string> first_half = {"call", "start_up,", "screen_3_display,",
                                                 "Init_SSI1"};
    const std::vector<std::string> second_half = {"write_memory_fram",    "0x10",  "0xA5,",
                                                  "write_memory_winbond", "0x200", "0x5A,",
                                                  "read_memory_fram",     "0x10"};
    const auto whole =
        spawn_sim(folder_, "whole",
                  joined(joined(joined(first_half, {","}), second_half),
                         joined({"--png", at("whole.png"), "--save-state", at("whole.state")},
                                images("whole"))));
    const auto first =
        spawn_sim(folder_, "first",
                  joined(joined(first_half, {"--save-state", at("half.state")}), images("parts")));
    const auto second =
        spawn_sim(folder_, "second",
                  joined(joined({"call", "--load-state", at("half.state")}, second_half),
                         joined({"--png", at("parts.png"), "--save-state", at("parts.state")},
                                images("parts"))));
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(first.out.ends_with("state: " + at("half.state") + "\n")) << first.out;

    const std::string whole_lines = operation_lines(whole.out);
    const std::string tail = whole_lines.substr(whole_lines.find("write_memory_fram"));
    EXPECT_TRUE(tail.ends_with("read_memory_fram(0x10) = 0xA5  (0.037 ms, 599 cycles)\n"))
        << whole.out;
    EXPECT_EQ(operation_lines(second.out), tail) << "the same results in the same cycles";

    // The state written after the split session holds `string` as the whole session's does.
    for (const char* name : {".png", "-fram.bin", "-flash.bin", ".state"}) {
        SCOPED_TRACE(name);
        const auto whole_bytes = test_support::file_bytes(folder_ / ("whole" + std::string(name)));
        ASSERT_FALSE(whole_bytes.empty());
        EXPECT_TRUE(whole_bytes ==
                    test_support::file_bytes(folder_ / ("parts" + std::string(name))));
    }
}

// A state made once by opterm-sim, and one made by this test program, which holds the same
// firmware built into another file.
TEST_F(SimCallState, AStateCutShortChangedOrOfAnotherProgramIsRefusedWithOneLine) {
    const std::string good = at("good.state");
    ASSERT_EQ(spawn_sim(folder_, "good", {"call", "Init_SSI1", "--save-state", good}).status, 0);
    const std::string foreign = at("foreign.state");
    ASSERT_EQ(test_support::run_command(opterm_sim::run_main,
                                        {"call", "Init_SSI1", "--save-state", foreign})
                  .status,
              0);
    const std::vector<std::uint8_t> state = test_support::file_bytes(good);
    ASSERT_GT(state.size(), 4'000'000u) << "the flash alone is 4 MB";
    std::vector<std::uint8_t> changed = state;
    changed[state.size() / 3] ^= 0x01;
    const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        test_support::write_file_bytes(folder_ / name, bytes);
        return at(name);
    };
    const std::string cut = write("cut.state", {state.begin(), state.begin() + 1000});
    const std::string one_byte = write("changed.state", changed);

    struct Case {
        const char* name;
        std::vector<std::string> state_args;
        int status;
        std::string line;
    };
    const std::string prefix = "opterm-sim call: --load-state: '";
    const Case cases[] = {
        {"cut short",
         {"--load-state", cut},
         2,
         prefix + cut + "': cut short: 1000 of its " + std::to_string(state.size()) + " bytes"},
        {"one byte changed",
         {"--load-state", one_byte},
         2,
         prefix + one_byte + "': damaged: its checksum does not match its contents"},
        {"another program's",
         {"--load-state", foreign},
         2,
         prefix + foreign + "': made for another image (fingerprint "},
        {"absent",
         {"--load-state", at("absent.state")},
         1,
         "opterm-sim call: --load-state: cannot read '" + at("absent.state") +
             "': No such file or directory"},
        {"a second with call",
         {"--save-state", at("later.state") + "@2"},
         2,
         "opterm-sim call: --save-state of call takes no @S: the state is saved after the last "
         "operation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"call", "read_memory_fram", "0x10", "--png",
                                         at("loaded.png")};
        args.insert(args.end(), c.state_args.begin(), c.state_args.end());
        const auto outcome = spawn_sim(folder_, "loaded", args);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_TRUE(outcome.err.starts_with(c.line)) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_TRUE(outcome.out.empty()) << "nothing ran: " << outcome.out;
        EXPECT_FALSE(fs::exists(at("loaded.png"))) << "nothing written";
        EXPECT_FALSE(fs::exists(at("later.state")));
    }
}

}  // namespace sim_call_state
}  // namespace
