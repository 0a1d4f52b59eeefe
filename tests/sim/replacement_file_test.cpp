// What a killed process leaves of a replacement file, and who removes it: a file of the pattern
// ".NAME.PID.N.new" whose process has ended is removed by the next replacement file opened in its
// folder; one of a process that still runs, and every file of another pattern, stays.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sim/core/replacement_file.hpp"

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

}  // namespace
