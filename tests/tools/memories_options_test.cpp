// The memory image options of `opterm-sim run`: parsed strictly, images created when absent and a
// wrong-sized image refused with a message, the file left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"
#include "tools/lib/cli/run_options.hpp"
#include "tools/opterm-sim/run_command.hpp"

namespace {

namespace fs = std::filesystem;

TEST(MemoryImageOptions, ParsedForRun) {
    std::string error;
    const auto options = cli::parse_run({"--fram-image", "a.bin", "--flash-image", "b.bin"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->fram_image, "a.bin");
    EXPECT_EQ(options->flash_image, "b.bin");

    const auto neither = cli::parse_run({}, error);
    ASSERT_TRUE(neither);
    EXPECT_FALSE(neither->fram_image);
    EXPECT_FALSE(neither->flash_image);

    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--fram-image"},
                                                std::vector<std::string>{"--flash-image", ""}}) {
        error.clear();
        EXPECT_FALSE(cli::parse_run(bad, error));
        EXPECT_NE(error.find(bad.front()), std::string::npos) << error;
    }
}

class MemoryImageRun : public ::testing::Test {
  protected:
    MemoryImageRun() {
        options.seconds = 0.01;
        options.png = (directory / "panel.png").string();
        options.fram_image = (directory / "fram.bin").string();
        options.flash_image = (directory / "flash.bin").string();
    }

    test_support::ScratchFolder directory{"opterm-run-images"};
    cli::RunOptions options;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(MemoryImageRun, AbsentImagesAreCreated) {
    EXPECT_EQ(cli::run_command(options, out, err), 0) << err.str();
    EXPECT_EQ(fs::file_size(*options.fram_image), 32u * 1024);
    EXPECT_EQ(fs::file_size(*options.flash_image), 4u * 1024 * 1024);
}

TEST_F(MemoryImageRun, WrongSizedImageIsRefusedAndKept) {
    { std::ofstream(*options.fram_image, std::ios::binary) << "too short"; }
    EXPECT_EQ(cli::run_command(options, out, err), 1);
    EXPECT_NE(err.str().find(*options.fram_image), std::string::npos) << err.str();
    EXPECT_EQ(fs::file_size(*options.fram_image), 9u);
    EXPECT_FALSE(fs::exists(options.png)) << "nothing ran";
}

}  // namespace
