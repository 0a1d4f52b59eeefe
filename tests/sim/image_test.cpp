// Image files of the memory chips: created when absent, loaded when present, refused (and left
// alone) when their size is wrong, and saved after each completed write by a new file renamed over
// the old one.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/clock.hpp"
#include "sim/fram.hpp"
#include "sim/memory_image.hpp"
#include "sim/nor_flash.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spi_memory_commands.hpp"

namespace {

namespace fs = std::filesystem;
namespace spi_memory = test_support::spi_memory;
using Bytes = std::vector<std::uint8_t>;

using test_support::file_bytes;
using test_support::write_file_bytes;

class ImageFiles : public ::testing::Test {
  protected:
    // A FRAM write of one byte, as a bus master performs it.
    void fram_write(std::uint16_t address, std::uint8_t value) {
        spi_memory::transaction(fram, {spi_memory::kWren});
        spi_memory::transaction(fram, {spi_memory::kWrite, static_cast<std::uint8_t>(address >> 8),
                                       static_cast<std::uint8_t>(address), value});
    }

    test_support::ScratchFolder directory{"opterm-image"};
    sim::Fram fram;
    sim::Clock clock;
    sim::NorFlash flash{clock};
};

TEST_F(ImageFiles, AbsentImageIsCreatedFromTheFreshChip) {
    struct Case {
        const char* name;
        sim::NonVolatileChip& chip;
        std::size_t size;
        std::uint8_t fill;
    };
    const Case cases[] = {{"FRAM", fram, 32768, 0x00}, {"flash", flash, 4u * 1024 * 1024, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = directory / (std::string(c.name) + ".bin");
        sim::ImageBinding binding(c.chip, c.name);
        EXPECT_EQ(binding.attach(path), "");
        const Bytes bytes = file_bytes(path);
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), c.fill), static_cast<long>(c.size));
    }
}

TEST_F(ImageFiles, PresentImageIsLoadedByteForByte) {
    Bytes image(32768);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    }
    const fs::path path = directory / "fram.bin";
    write_file_bytes(path, image);
    sim::ImageBinding binding(fram, "FRAM");
    ASSERT_EQ(binding.attach(path), "");
    EXPECT_EQ(fram.byte(0x0000), 0x00);
    EXPECT_EQ(fram.byte(0x1234), 0x34 ^ 0x12);
    EXPECT_EQ(fram.byte(0x7FFF), 0xFF ^ 0x7F);
}

TEST_F(ImageFiles, ImageOfTheWrongSizeIsRefusedAndLeftAlone) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{32767}, std::size_t{32769}, std::size_t{65536}}) {
        SCOPED_TRACE(size);
        const fs::path path = directory / "fram.bin";
        const Bytes original(size, 0x5A);
        write_file_bytes(path, original);
        sim::ImageBinding binding(fram, "FRAM");
        const std::string message = binding.attach(path);
        EXPECT_NE(message.find("FRAM"), std::string::npos) << message;
        EXPECT_NE(message.find(path.string()), std::string::npos) << message;
        EXPECT_NE(message.find(std::to_string(size) + " bytes"), std::string::npos) << message;
        EXPECT_FALSE(binding.attached());

        fram_write(0x0001, 0x77);  // a later write must not touch the refused file
        EXPECT_EQ(file_bytes(path), original);
        EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    }
}

TEST_F(ImageFiles, UnusablePathsAreReported) {
    sim::ImageBinding binding(fram, "FRAM");
    EXPECT_NE(binding.attach(directory.path()), "") << "a directory";
    EXPECT_NE(binding.attach(directory / "missing" / "fram.bin"), "") << "no such directory";
    EXPECT_NE(binding.attach(""), "") << "no name";
    EXPECT_FALSE(binding.attached());
}

TEST_F(ImageFiles, EachCompletedWriteIsSavedByRenamingANewFile) {
    const fs::path path = directory / "fram.bin";
    sim::ImageBinding binding(fram, "FRAM");
    ASSERT_EQ(binding.attach(path), "");
    // A second name for the file as it is now: an in-place update would change it too.
    const fs::path before = directory / "before.bin";
    fs::create_hard_link(path, before);

    fram_write(0x0123, 0xA5);

    const Bytes saved = file_bytes(path);
    ASSERT_EQ(saved.size(), 32768u);
    EXPECT_EQ(saved[0x0123], 0xA5);
    EXPECT_EQ(file_bytes(before)[0x0123], 0x00) << "the old file was written in place";
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST_F(ImageFiles, FailedSaveIsReportedAndTheChipKeepsItsData) {
    const fs::path path = directory / "fram.bin";
    sim::ImageBinding binding(fram, "FRAM");
    ASSERT_EQ(binding.attach(path), "");
    // Something else takes the image's place: a directory cannot be renamed over.
    fs::remove(path);
    fs::create_directories(path / "in-the-way");

    fram_write(0x0010, 0x42);

    EXPECT_NE(binding.save_error(), "");
    EXPECT_EQ(fram.byte(0x0010), 0x42);
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

}  // namespace
