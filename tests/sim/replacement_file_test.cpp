// A file written whole or not at all: replaced only on commit, through a link to the file it leads
// to, and a pipe or device written as it stands. What a killed process leaves of a replacement
// file, and who removes it: a file of the pattern ".NAME.PID.N.new" whose process has ended is
// removed by the next replacement file opened in its folder; one of a process that still runs, and
// every file of another pattern, stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "sim/core/replacement_file.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

// The number of a process that has ended: a child that exits at once, waited for.
pid_t ended_process() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(AbandonedReplacement, IsOnlyOursOfAProcessThatHasEnded) {
    const std::string ended = std::to_string(ended_process());
    const std::string running = std::to_string(::getpid());
    const struct {
        std::string name;
        bool abandoned;
    } cases[] = {
        {".panel.png." + ended + ".0.new", true},
        {".bus.vcd." + ended + ".17.new", true},
        {".a.b.png." + ended + ".3.new", true},  // a name with dots of its own
        {".panel.png." + running + ".0.new", false},
        {".panel.png." + ended + ".new", false},        // no attempt number
        {"panel.png." + ended + ".0.new", false},       // not hidden
        {"." + ended + ".0.new", false},                // no name
        {".panel.png.12ab.0.new", false},               // no process number
        {".panel.png." + ended + ".0.new.png", false},  // not at the end
        {".panel.png.0.0.new", false},                  // no process 0
        {".new", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sim::is_abandoned_replacement(c.name), c.abandoned) << c.name;
    }
}

TEST(AbandonedReplacement, IsRemovedByTheNextReplacementInItsFolder) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("opterm-replacement_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string ended = std::to_string(ended_process());
    const fs::path abandoned = folder / (".flash.bin." + ended + ".0.new");
    const fs::path ours = folder / (".other.png." + std::to_string(::getpid()) + ".5.new");
    const fs::path notes = folder / "notes.new";
    for (const fs::path& path : {abandoned, ours, notes}) {
        std::ofstream(path) << "x";
    }
    sim::ReplacementFile file;
    ASSERT_EQ(file.open((folder / "panel.png").string()), "");
    ASSERT_EQ(file.write("picture"), "");
    ASSERT_EQ(file.commit(), "");

    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(ours)) << "a process that runs keeps its file";
    EXPECT_TRUE(fs::exists(notes));
    std::ifstream written(folder / "panel.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "picture");
    fs::remove_all(folder);
}

// A symbolic link is followed as a file opened for writing follows it: the file it leads to is
// replaced, beside it, and the link stays a link. One that leads nowhere is replaced itself,
// making no file where it points.
TEST(ReplacementFileLink, ReplacesTheFileTheLinkLeadsTo) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("opterm-replacement-link_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "real");
    std::ofstream(folder / "real" / "panel.png") << "old";
    fs::create_symlink(folder / "real" / "panel.png", folder / "link.png");
    sim::ReplacementFile file;
    ASSERT_EQ(file.open((folder / "link.png").string()), "");
    EXPECT_EQ(file.temporary_path().rfind((folder / "real" / ".panel.png.").string(), 0), 0u)
        << file.temporary_path();
    ASSERT_EQ(file.write("new"), "");
    ASSERT_EQ(file.commit(), "");

    EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
    std::ifstream written(folder / "real" / "panel.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "new");

    fs::create_symlink(folder / "real" / "absent.png", folder / "nowhere.png");
    sim::ReplacementFile dangling;
    ASSERT_EQ(dangling.open((folder / "nowhere.png").string()), "");
    ASSERT_EQ(dangling.write("x"), "");
    ASSERT_EQ(dangling.commit(), "");
    EXPECT_FALSE(fs::is_symlink(folder / "nowhere.png"));
    EXPECT_FALSE(fs::exists(folder / "real" / "absent.png"));
    fs::remove_all(folder);
}

std::string write_through(const fs::path& path, const std::string& text) {
    sim::ReplacementFile file;
    if (std::string problem = file.open(path.string()); !problem.empty()) {
        return problem;
    }
    if (::write(file.descriptor(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        return "short write";
    }
    return file.commit();
}

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}

TEST(ReplacementFile, ReplacesAPlainFileOnlyOnCommit) {
    test_support::ScratchFolder scratch("replacement");
    const fs::path file = scratch.path() / "out.txt";
    std::ofstream(file) << "old";
    {
        sim::ReplacementFile abandoned;
        ASSERT_EQ(abandoned.open(file.string()), "");
        ASSERT_EQ(::write(abandoned.descriptor(), "cut", 3), 3);
    }
    EXPECT_EQ(test_support::file_text(file), "old") << "no commit, no change";
    EXPECT_EQ(entries(scratch.path()), 1u) << "the abandoned file is gone";
    EXPECT_EQ(write_through(file, "new"), "");
    EXPECT_EQ(test_support::file_text(file), "new");
    EXPECT_EQ(entries(scratch.path()), 1u);
}

// A destination that is not a plain file is written as it stands: a rename would put a plain file
// where the pipe (or a device such as /dev/null) was.
TEST(ReplacementFile, WritesIntoAPipeAndLeavesItAPipe) {
    test_support::ScratchFolder scratch("replacement");
    const fs::path pipe = scratch.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    std::string heard;
    std::thread reader([&] {
        const int fd = ::open(pipe.c_str(), O_RDONLY);
        char buffer[64];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
            heard.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fd);
    });
    EXPECT_EQ(write_through(pipe, "through the pipe"), "");
    reader.join();
    EXPECT_EQ(heard, "through the pipe");
    struct stat info {};
    ASSERT_EQ(::stat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(entries(scratch.path()), 1u);
}

// A name of the most bytes a file system takes (255) leaves no room for the marks of the file
// written beside it: that file takes the name's start, and the destination gets its full name.
TEST(ReplacementFile, WritesAFileWhoseNameIsAsLongAsANameMayBe) {
    test_support::ScratchFolder scratch("replacement");
    const fs::path file = scratch.path() / (std::string(251, 'n') + ".png");
    EXPECT_EQ(write_through(file, "whole"), "");
    EXPECT_EQ(test_support::file_text(file), "whole");
    EXPECT_EQ(entries(scratch.path()), 1u);
}

}  // namespace
