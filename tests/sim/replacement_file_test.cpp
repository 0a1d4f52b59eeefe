#include "sim/core/replacement_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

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
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++count;
    }
    return count;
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

// A link stays a link and the file it leads to takes the new contents.
TEST(ReplacementFile, FollowsASymbolicLink) {
    test_support::ScratchFolder scratch("replacement");
    fs::create_directories(scratch.path() / "real");
    const fs::path target = scratch.path() / "real" / "out.txt";
    std::ofstream(target) << "old";
    const fs::path link = scratch.path() / "link.txt";
    fs::create_symlink(target, link);
    EXPECT_EQ(write_through(link, "new"), "");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test_support::file_text(target), "new");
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

}  // namespace
