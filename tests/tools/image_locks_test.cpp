// Two processes on one memory image: a run holds the image's lock (flock) to its end; a second
// run or call on it is refused with one line and exit status 1, or waits with --wait-for-images
// (a stop asked for while it waits ends it with 130); a snapshot run takes no lock. The tools run
// as child processes; the other holder is the test itself, holding the lock as a run would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spawned_tool.hpp"
#include "tests/support/target_image.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The lock another run would hold on `path`, taken by the test.
class HeldLock {
  public:
    explicit HeldLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    // Takes it; false when another process holds it.
    bool take() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
    void release() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_;
};

// Whether some process holds a lock of flock's on the file at `path`, as the kernel lists the locks
// (/proc/locks: "1: FLOCK  ADVISORY  WRITE PID MAJOR:MINOR:INODE 0 EOF"); looking takes none.
bool locked_by_a_process(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    const std::string locks = test_support::file_text("/proc/locks");
    for (std::size_t start = 0, end; start < locks.size(); start = end + 1) {
        end = std::min(locks.find('\n', start), locks.size());
        const std::string line = locks.substr(start, end - start);
        if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos) {
            return true;
        }
    }
    return false;
}

struct Finished {
    int status = -1;  // the exit status, 128 + N for a signal's end
    std::string err;
};

class ImageLocks : public ::testing::Test {
  protected:
    ImageLocks() {
        test_support::write_file_bytes(fram, Bytes(32768, 0x00));
        test_support::write_file_bytes(flash, Bytes(4u * 1024 * 1024, 0xFF));
    }

    // `args` with {elf}, {fram}, {flash} and {png} put in.
    std::vector<std::string> words(std::vector<std::string> args) const {
        for (std::string& arg : args) {
            arg = arg == "{elf}"     ? emu_test::target_image()
                  : arg == "{fram}"  ? fram.string()
                  : arg == "{flash}" ? flash.string()
                  : arg == "{png}"   ? (scratch / "p.png").string()
                                     : arg;
        }
        return args;
    }

    test_support::SpawnedTool start(const std::string& program,
                                    const std::vector<std::string>& args) const {
        return test_support::SpawnedTool(fs::path(OPTERM_BIN_DIR) / program, words(args),
                                         scratch / (program + ".out"),
                                         scratch / (program + ".err"));
    }

    Finished finish(test_support::SpawnedTool& tool, const std::string& program) const {
        const int status = tool.wait();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                test_support::file_text(scratch / (program + ".err"))};
    }

    Finished run(const std::string& program, const std::vector<std::string>& args) const {
        test_support::SpawnedTool tool = start(program, args);
        return finish(tool, program);
    }

    test_support::ScratchFolder scratch{"image_locks"};
    const fs::path fram = scratch / "fram.bin";
    const fs::path flash = scratch / "flash.bin";
};

const std::vector<std::string> kFramWrite = {"Init_SSI1", ",", "write_memory_fram", "0x10", "0xA5"};

std::vector<std::string> joined(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST_F(ImageLocks, AnImageAnotherRunHoldsIsRefusedUntouched) {
    const struct {
        const char* program;
        std::vector<std::string> args;
        const char* image;  // {fram} or {flash}
        const char* chip;
    } cases[] = {
        {"opterm-sim", joined({"call", "--fram-image", "{fram}"}, kFramWrite), "{fram}", "FRAM"},
        {"opterm-emu", joined({"call", "{elf}", "--fram-image", "{fram}"}, kFramWrite), "{fram}",
         "FRAM"},
        {"opterm-sim",
         {"run", "--seconds", "0.1", "--png", "{png}", "--flash-image", "{flash}"},
         "{flash}",
         "flash"},
        {"opterm-emu",
         {"run", "{elf}", "--seconds", "0.1", "--png", "{png}", "--fram-image", "{fram}"},
         "{fram}",
         "FRAM"},
    };
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args.front());
        const std::string image = words({c.image}).front();
        const Bytes before = test_support::file_bytes(image);
        HeldLock held(image);
        ASSERT_TRUE(held.take());
        const Finished refused = run(c.program, c.args);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, std::string(c.program) + ": the " + c.chip + " image '" + image +
                                   "' is in use by another run (it locks the image until it "
                                   "ends); --wait-for-images waits for it\n");
        EXPECT_EQ(test_support::file_bytes(image), before);
        EXPECT_FALSE(fs::exists(scratch / "p.png")) << "nothing runs";
    }
}

TEST_F(ImageLocks, ASnapshotTakesNoLockAndAWaitingCallWritesOnceTheHolderLetsGo) {
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    HeldLock held(fram);
    ASSERT_TRUE(held.take());
    EXPECT_EQ(run("opterm-sim",
                  joined({"call", "--image-snapshot", "--fram-image", "{fram}"}, kFramWrite))
                  .status,
              0);
    EXPECT_EQ(test_support::file_bytes(fram)[0x10], 0x00) << "a snapshot's write is discarded";

    const std::string waiting = "the FRAM image '" + fram.string() + "', which another run holds";
    const auto announced = [&](const std::string& program) {
        return [this, program, waiting] {
            return test_support::file_text(scratch / (program + ".err")).find(waiting) !=
                   std::string::npos;
        };
    };
    // Ctrl-C while it waits ends it as it would end a run, the image untouched.
    {
        test_support::SpawnedTool stopped = start(
            "opterm-emu",
            joined({"call", "{elf}", "--wait-for-images", "--fram-image", "{fram}"}, kFramWrite));
        ASSERT_TRUE(stopped.wait_until(announced("opterm-emu"), std::chrono::seconds(20)));
        stopped.signal(SIGINT);
        const Finished end = finish(stopped, "opterm-emu");
        EXPECT_EQ(end.status, 130);
        EXPECT_EQ(end.err, "opterm-emu: waiting for " + waiting +
                               "\nopterm-emu: stopped while waiting for the FRAM image '" +
                               fram.string() + "'\n");
    }
    test_support::SpawnedTool patient = start(
        "opterm-sim", joined({"call", "--wait-for-images", "--fram-image", "{fram}"}, kFramWrite));
    ASSERT_TRUE(patient.wait_until(announced("opterm-sim"), std::chrono::seconds(20)));
    EXPECT_EQ(test_support::file_bytes(fram)[0x10], 0x00) << "it waits before it writes";
    held.release();
    const Finished end = finish(patient, "opterm-sim");
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(test_support::file_bytes(fram)[0x10], 0xA5);
}

// Both runners hold the image for the whole run, and let it go at its end.
TEST_F(ImageLocks, ARunHoldsItsImageUntilItEnds) {
    const struct {
        const char* program;
        std::vector<std::string> args;
    } cases[] = {
        {"opterm-sim",
         {"run", "--seconds", "1", "--speed", "1", "--png", "{png}", "--fram-image", "{fram}"}},
        {"opterm-emu",
         {"run", "{elf}", "--seconds", "1", "--speed", "1", "--png", "{png}", "--fram-image",
          "{fram}"}},
    };
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        test_support::SpawnedTool holder = start(c.program, c.args);
        EXPECT_TRUE(
            holder.wait_until([&] { return locked_by_a_process(fram); }, std::chrono::seconds(20)))
            << "the run takes the lock";
        HeldLock probe(fram);
        EXPECT_FALSE(probe.take()) << "another process cannot take it";
        EXPECT_EQ(finish(holder, c.program).status, 0);
        EXPECT_TRUE(probe.take()) << "the run lets it go at its end";
    }
}

}  // namespace
