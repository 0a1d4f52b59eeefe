// scripts/fuzz refuses bad arguments - a SECONDS that is no whole number above 0, a target with
// no fuzz/TARGET.cpp, --runs without a number, --workers without a whole number above 0, an
// unknown option - with one line and exit status
// 2, before it builds or writes anything. The script runs from a copy in a scratch tree with two
// targets of its own, and with a `cmake` first on its PATH that only records that it was called.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spawned_tool.hpp"

namespace {

namespace fs = std::filesystem;

// Every path under `folder`: what a refused call must leave as it was.
std::vector<std::string> fuzz_tree_paths(const fs::path& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(FuzzScript, RefusesBadArgumentsBeforeBuildingAnything) {
    const test_support::ScratchFolder scratch("opterm-fuzz-script");
    const fs::path tree = scratch / "tree";
    fs::create_directories(tree / "scripts");
    fs::create_directories(tree / "fuzz");
    fs::copy_file(fs::path(OPTERM_SOURCE_DIR) / "scripts" / "fuzz", tree / "scripts" / "fuzz");
    std::ofstream(tree / "fuzz" / "fram.cpp") << "\n";
    std::ofstream(tree / "fuzz" / "call_line.cpp") << "\n";
    const fs::path tools = scratch / "bin";
    fs::create_directories(tools);
    const fs::path marker = scratch / "cmake-was-called";
    std::ofstream(tools / "cmake") << "#!/bin/sh\ntouch '" << marker.string() << "'\nexit 1\n";
    fs::permissions(tools / "cmake", fs::perms::owner_all);

    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {
        {{"10x"}, "scripts/fuzz: SECONDS wants a whole number of seconds above 0, not '10x'"},
        {{"0", "fram"}, "scripts/fuzz: SECONDS wants a whole number of seconds above 0, not '0'"},
        {{"10", "fram", "nor_flsh"},
         "scripts/fuzz: no fuzz target 'nor_flsh' (the targets: call_line fram)"},
        {{"--runs", "many"}, "scripts/fuzz: --runs wants a number"},
        {{"fram", "--runs"}, "scripts/fuzz: --runs wants a number"},
        {{"--workers", "0", "fram"}, "scripts/fuzz: --workers wants a whole number above 0"},
        {{"fram", "--workers"}, "scripts/fuzz: --workers wants a whole number above 0"},
        {{"--fast"}, "scripts/fuzz: unknown option '--fast'"},
    };
    const auto before = fuzz_tree_paths(tree);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> args = {"PATH=" + tools.string() + ":/usr/bin:/bin", "bash",
                                         (tree / "scripts" / "fuzz").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        test_support::SpawnedTool script("/usr/bin/env", args, scratch / "out", scratch / "err");
        ASSERT_TRUE(script.started());
        const int status = script.wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_EQ(test_support::file_text(scratch / "err"), std::string(c.line) + "\n");
        EXPECT_EQ(test_support::file_text(scratch / "out"), "");
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_EQ(fuzz_tree_paths(tree), before);
    }
}

}  // namespace
