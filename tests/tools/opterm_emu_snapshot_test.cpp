// States of the real image in opterm-emu: a 60 s run saved at 20 s and resumed from the file in a
// process of its own writes the picture, the trace from 20 s and the memory images of the run that
// never stopped, byte for byte; a state file cut short, changed in a byte or made for another
// image is refused with one line, and nothing runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spawned_tool.hpp"
#include "tests/support/target_image.hpp"
#include "tools/opterm-emu/commands.hpp"

namespace {
namespace emu_snapshot {

namespace fs = std::filesystem;

// Every group but the display bus (85 MB a simulated second): the clock chip's reading each
// second, the serial memories, the UART and the timers' pins.
const std::string kGroups = "i2c2,ssi1,uart0,timers";

// The summary's first line without its wall time ("simulated 60.012 s in 7.31 s wall: ...").
std::string summary_without_wall_time(const std::string& out) {
    std::string first = out.substr(0, out.find('\n'));
    const std::size_t in = first.find(" in ");
    const std::size_t wall = first.find(" wall");
    return in == std::string::npos || wall == std::string::npos ? first
                                                                : first.erase(in, wall + 5 - in);
}

class SnapshotResume : public ::testing::Test {
  protected:
    // The run that never stops beside the two that take its place: one to 20.5 s that saves the
    // state at 20 s, then one from that state to 60 s. The two lines of work run side by side.
    static void SetUpTestSuite() {
        ASSERT_TRUE(emu_test::target_image_loaded());
        folder_ = test_support::scratch_path("emu_snapshot_resume");
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        const fs::path emu = fs::path(OPTERM_BIN_DIR) / "opterm-emu";
        const std::string image = emu_test::target_image();
        const auto at = [](const char* name) { return (folder_ / name).string(); };

        test_support::SpawnedTool whole(
            emu,
            {"run", image, "--seconds", "60", "--png", at("whole.png"), "--vcd", at("whole.vcd"),
             "--trace", kGroups, "--trace-from", "20", "--fram-image", at("whole-fram.bin"),
             "--flash-image", at("whole-flash.bin")},
            at("whole.out"), at("whole.err"));
        test_support::SpawnedTool saving(
            emu,
            {"run", image, "--seconds", "20.5", "--png", at("saving.png"), "--save-state",
             at("twenty.state") + "@20", "--fram-image", at("parts-fram.bin"), "--flash-image",
             at("parts-flash.bin")},
            at("saving.out"), at("saving.err"));
        saving_status_ = saving.wait();
        test_support::SpawnedTool resumed(
            emu,
            {"run", image, "--seconds", "60", "--png", at("resumed.png"), "--vcd",
             at("resumed.vcd"), "--trace", kGroups, "--load-state", at("twenty.state"),
             "--fram-image", at("parts-fram.bin"), "--flash-image", at("parts-flash.bin")},
            at("resumed.out"), at("resumed.err"));
        resumed_status_ = resumed.wait();
        whole_status_ = whole.wait();
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    static std::vector<std::uint8_t> bytes(const char* name) {
        return test_support::file_bytes(folder_ / name);
    }
    static std::string text(const char* name) { return test_support::file_text(folder_ / name); }

    static fs::path folder_;
    static int whole_status_;
    static int saving_status_;
    static int resumed_status_;
};

fs::path SnapshotResume::folder_;
int SnapshotResume::whole_status_ = -1;
int SnapshotResume::saving_status_ = -1;
int SnapshotResume::resumed_status_ = -1;

TEST_F(SnapshotResume, AllThreeRunsEndAtTheirDeadlines) {
    for (const auto& [name, status] : {std::pair{"whole", whole_status_},
                                       {"saving", saving_status_},
                                       {"resumed", resumed_status_}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << test_support::file_text(folder_ / (std::string(name) + ".err"));
    }
    EXPECT_TRUE(text("resumed.err").empty()) << text("resumed.err");
}

TEST_F(SnapshotResume, TheResumedRunDrawsThePictureOfTheRunThatNeverStopped) {
    const auto whole = bytes("whole.png");
    ASSERT_FALSE(whole.empty());
    EXPECT_TRUE(whole == bytes("resumed.png"));
    EXPECT_FALSE(whole == bytes("saving.png")) << "the clock's seconds moved on after 20.5 s";
    EXPECT_EQ(summary_without_wall_time(text("resumed.out")),
              summary_without_wall_time(text("whole.out")));
}

TEST_F(SnapshotResume, TheResumedTraceIsTheWholeRunsFromTwentySeconds) {
    const std::string whole = text("whole.vcd");
    ASSERT_NE(whole.find("\n#20000000000\n"), std::string::npos)
        << "the window starts at 20 s (1 ns a step)";
    EXPECT_NE(whole.find("\n#59"), std::string::npos) << "and holds the clock chip's readings";
    EXPECT_TRUE(whole == text("resumed.vcd"));
}

TEST_F(SnapshotResume, TheResumedRunLeavesTheMemoryImagesOfTheRunThatNeverStopped) {
    for (const char* chip : {"fram", "flash"}) {
        SCOPED_TRACE(chip);
        const auto whole = bytes((std::string("whole-") + chip + ".bin").c_str());
        ASSERT_FALSE(whole.empty());
        EXPECT_TRUE(whole == bytes((std::string("parts-") + chip + ".bin").c_str()));
    }
}

// A state made once, at 0.5 s, for the refusals below.
class SnapshotFiles : public emu_test::TargetImageTest {
  protected:
    void SetUp() override {
        emu_test::TargetImageTest::SetUp();
        state_ = (folder_ / "half.state").string();
        const auto made = test_support::run_command(
            opterm_emu::run_main, {"run", image_path(), "--seconds", "0.5", "--png",
                                   (folder_ / "half.png").string(), "--save-state", state_});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    test_support::CommandOutcome load(const std::string& image, const std::string& state,
                                      const std::vector<std::string>& more = {},
                                      const std::string& seconds = "1") {
        std::vector<std::string> args{"run",   image,          "--seconds",    seconds,
                                      "--png", png().string(), "--load-state", state};
        args.insert(args.end(), more.begin(), more.end());
        return test_support::run_command(opterm_emu::run_main, args);
    }
    fs::path png() const { return folder_ / "loaded.png"; }

    test_support::ScratchFolder folder_{"emu_snapshot_files"};
    std::string state_;
};

TEST_F(SnapshotFiles, ADamagedOrForeignStateIsRefusedWithOneLine) {
    const std::vector<std::uint8_t> state = test_support::file_bytes(state_);
    ASSERT_GT(state.size(), 4'000'000u) << "the flash alone is 4 MB";
    const auto write = [&](const char* name, std::vector<std::uint8_t> bytes) {
        test_support::write_file_bytes(folder_ / name, bytes);
        return (folder_ / name).string();
    };
    std::vector<std::uint8_t> changed = state;
    changed[state.size() / 2] ^= 0x40;
    const std::string broken_image =
        (fs::path(emu_test::target_image()).parent_path() / "broken-null-write.elf").string();

    struct Case {
        const char* name;
        std::string image;
        std::string file;
        int status;
        std::string line;
        std::string seconds = "1";
    };
    const std::string cut = write("cut.state", {state.begin(), state.begin() + 1000});
    const std::string one_byte = write("changed.state", changed);
    const std::string text = write("notes.txt", {'h', 'i', '\n'});
    // Saved after a call: the processor rests at the call's return, from which no run goes on.
    const std::string between_calls = (folder_ / "call.state").string();
    ASSERT_EQ(test_support::run_command(opterm_emu::run_main, {"call", image_path(), "--save-state",
                                                               between_calls, "Init_SSI1"})
                  .status,
              0);
    const std::string prefix = "opterm-emu run: --load-state: '";
    const Case cases[] = {
        {"cut short", image_path(), cut, 2,
         prefix + cut + "': cut short: 1000 of its " + std::to_string(state.size()) + " bytes"},
        {"one byte changed", image_path(), one_byte, 2,
         prefix + one_byte + "': damaged: its checksum does not match its contents"},
        {"another image", broken_image, state_, 2,
         prefix + state_ + "': made for another image (fingerprint "},
        {"not a state", image_path(), text, 2, prefix + text + "': not a state file"},
        {"saved between calls", image_path(), between_calls, 2,
         prefix + between_calls + "' was saved between the operations of call", "5"},
        {"absent", image_path(), (folder_ / "absent.state").string(), 1,
         "opterm-emu run: --load-state: cannot read '" + (folder_ / "absent.state").string() +
             "': No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = load(c.image, c.file, {}, c.seconds);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_TRUE(outcome.err.starts_with(c.line)) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_TRUE(outcome.out.empty()) << "nothing ran: " << outcome.out;
        EXPECT_FALSE(fs::exists(png())) << "nothing written";
    }
}

TEST_F(SnapshotFiles, StateTimesOutsideTheRunAreRefusedBeforeItGoesOn) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string seconds;
        int status;
        std::string line;
    };
    const std::string saved = (folder_ / "other.state").string();
    const Case cases[] = {
        {"the state at the run's end",
         {},
         "0.5",
         2,
         "opterm-emu run: --load-state: the state is at 0.500 s, not before the run's end"},
        {"a save before the loaded state",
         {"--save-state", saved + "@0.25"},
         "1",
         2,
         "opterm-emu run: --save-state @0.250 s is not after the loaded state's 0.500 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = load(image_path(), state_, c.args, c.seconds);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.line + "\n");
        EXPECT_FALSE(fs::exists(saved));
    }
}

TEST_F(SnapshotFiles, ARunFromAStateTakesUpWhereItWasSaved) {
    const auto outcome = load(image_path(), state_);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with("simulated 1.000 s in ")) << outcome.out;
}

// The monitor's calls split in two at a state: the second half, from the file, answers as the
// calls that never stopped, the byte written before the state read back after it.
TEST_F(SnapshotFiles, CallsFromASavedStateGoOnAsTheCallsThatNeverStopped) {
    const std::string saved = (folder_ / "calls.state").string();
    const auto whole = test_support::run_command(
        opterm_emu::run_main, {"call", image_path(), "Init_SSI1,", "write_memory_fram", "0x10",
                               "0xA5,", "read_memory_fram", "0x10"});
    const auto first = test_support::run_command(
        opterm_emu::run_main, {"call", image_path(), "--save-state", saved, "Init_SSI1,",
                               "write_memory_fram", "0x10", "0xA5"});
    const auto second = test_support::run_command(
        opterm_emu::run_main,
        {"call", image_path(), "--load-state", saved, "read_memory_fram", "0x10"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(first.out.ends_with("state: " + saved + "\n")) << first.out;
    const std::string read_line = whole.out.substr(whole.out.find("read_memory_fram"));
    EXPECT_TRUE(read_line.starts_with("read_memory_fram(0x10) = 0xA5  (")) << whole.out;
    EXPECT_EQ(second.out, read_line) << "the same result in the same cycles";
}

// The presentation saved at its end and started again from that state, without the reset and
// start_up: each screen draws the same picture, and the image's count of instructions goes on from
// the state's.
TEST_F(SnapshotFiles, ThePresentationFromItsOwnEndDrawsTheSameScreens) {
    const std::string saved = (folder_ / "screens.state").string();
    const auto first = test_support::run_command(
        opterm_emu::run_main,
        {"screens", image_path(), "--out", (folder_ / "a").string(), "--save-state", saved});
    ASSERT_EQ(first.status, 0) << first.err;
    const auto again = test_support::run_command(
        opterm_emu::run_main,
        {"screens", image_path(), "--out", (folder_ / "b").string(), "--load-state", saved});
    ASSERT_EQ(again.status, 0) << again.err;
    for (int number = 1; number <= 17; ++number) {
        const std::string name =
            (number < 10 ? "screen-0" : "screen-") + std::to_string(number) + ".png";
        SCOPED_TRACE(name);
        const auto picture = test_support::file_bytes(folder_ / "a" / name);
        ASSERT_FALSE(picture.empty());
        EXPECT_TRUE(picture == test_support::file_bytes(folder_ / "b" / name));
    }
    const auto instructions = [](const std::string& out) {
        const std::size_t at = out.find("image: ");
        return at == std::string::npos ? 0ull : std::stoull(out.substr(at + 7));
    };
    EXPECT_GT(instructions(again.out), instructions(first.out));
}

}  // namespace emu_snapshot
}  // namespace
