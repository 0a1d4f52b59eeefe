// Image files of the memory chips: created when absent, loaded when present, refused (and left
// alone) when their size is wrong or the run could not update them, saved after each completed
// write that changed them by a new file renamed over the old one, through a symbolic link to the
// file it leads to.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/chips/fram.hpp"
#include "sim/chips/memory_image.hpp"
#include "sim/chips/nor_flash.hpp"
#include "sim/core/clock.hpp"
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
        EXPECT_TRUE(binding.created());
        EXPECT_NE(binding.created_text().find(std::to_string(c.size) + " bytes"), std::string::npos)
            << binding.created_text();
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

// The names in `folder`, sorted: a save leaves no file of its own behind.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // cppcheck-suppress useStlAlgorithm ; reads better than transform with a back_inserter
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ImageFiles, ReadOnlyImageIsRefusedUntouchedUnlessRunOnACopy) {
    const Bytes original(32768, 0x3C);
    const fs::path path = directory / "fram.bin";
    write_file_bytes(path, original);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    sim::ImageBinding refused(fram, "FRAM");
    const std::string message = refused.attach(path);
    EXPECT_NE(message.find("read-only"), std::string::npos) << message;
    EXPECT_NE(message.find("--image-snapshot"), std::string::npos) << message;
    EXPECT_FALSE(refused.attached());
    EXPECT_EQ(fram.byte(0x0010), 0x00) << "the chip was loaded all the same";

    sim::ImageBinding copy(fram, "FRAM");
    ASSERT_EQ(copy.attach(path, sim::ImageUse::Snapshot), "");
    EXPECT_EQ(fram.byte(0x0010), 0x3C);
    fram_write(0x0010, 0x99);
    EXPECT_EQ(copy.save(), "");
    EXPECT_EQ(fram.byte(0x0010), 0x99);
    EXPECT_EQ(file_bytes(path), original);
    EXPECT_EQ(names_in(directory.path()), std::vector<std::string>{"fram.bin"});

    // A copy of an image that does not exist is a mistake, not a blank chip.
    sim::ImageBinding nothing(flash, "flash");
    EXPECT_NE(nothing.attach(directory / "absent.bin", sim::ImageUse::Snapshot), "");
    EXPECT_EQ(names_in(directory.path()), std::vector<std::string>{"fram.bin"});
}

TEST_F(ImageFiles, ImageInAReadOnlyFolderIsRefused) {
    const fs::path folder = directory / "kept";
    fs::create_directories(folder);
    write_file_bytes(folder / "fram.bin", Bytes(32768, 0x11));
    fs::permissions(folder,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    sim::ImageBinding present(fram, "FRAM");
    EXPECT_NE(present.attach(folder / "fram.bin").find("read-only"), std::string::npos);
    sim::ImageBinding absent(fram, "FRAM");
    EXPECT_NE(absent.attach(folder / "new.bin").find("read-only"), std::string::npos);
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"fram.bin"});
    EXPECT_EQ(file_bytes(folder / "fram.bin"), Bytes(32768, 0x11));
}

TEST_F(ImageFiles, SymbolicLinkIsFollowedAndStaysALink) {
    fs::create_directories(directory / "store");
    const fs::path target = directory / "store" / "fram.bin";
    write_file_bytes(target, Bytes(32768, 0x00));
    const fs::path link = directory / "fram-link.bin";
    fs::create_symlink(fs::path("store") / "fram.bin", link);

    sim::ImageBinding binding(fram, "FRAM");
    ASSERT_EQ(binding.attach(link), "");
    fram_write(0x0040, 0x5E);

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("store") / "fram.bin");
    EXPECT_EQ(file_bytes(target)[0x0040], 0x5E);
    EXPECT_EQ(names_in(directory / "store"), std::vector<std::string>{"fram.bin"});

    // A link that leads nowhere is refused, not replaced by a new file.
    const fs::path dangling = directory / "dangling.bin";
    fs::create_symlink("store/missing.bin", dangling);
    sim::ImageBinding nowhere(flash, "flash");
    EXPECT_NE(nowhere.attach(dangling).find("does not exist"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_FALSE(fs::exists(directory / "store" / "missing.bin"));
}

TEST_F(ImageFiles, FileIsWrittenOnlyWhenTheContentsChanged) {
    const fs::path path = directory / "fram.bin";
    write_file_bytes(path, Bytes(32768, 0x00));
    ::chmod(path.c_str(), 0640);
    const auto long_ago = fs::last_write_time(path) - std::chrono::hours(24);
    fs::last_write_time(path, long_ago);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    sim::ImageBinding binding(fram, "FRAM");
    ASSERT_EQ(binding.attach(path), "");
    fram_write(0x0100, 0x00);  // a completed write of what the chip already holds
    EXPECT_EQ(binding.save(), "");
    struct stat unchanged {};
    ASSERT_EQ(::stat(path.c_str(), &unchanged), 0);
    EXPECT_EQ(unchanged.st_ino, before.st_ino);
    EXPECT_EQ(fs::last_write_time(path), long_ago);

    fram_write(0x0100, 0x01);
    struct stat changed {};
    ASSERT_EQ(::stat(path.c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, before.st_ino) << "a changed image is a new file";
    EXPECT_EQ(changed.st_mode & 07777, 0640u) << "the new file keeps the old one's permissions";
    EXPECT_EQ(file_bytes(path)[0x0100], 0x01);
}

// A second binding stands for a second process: flock's locks of two opens of one file exclude
// each other within one process as between two.
TEST_F(ImageFiles, AKeptImageIsLockedUntilItsBindingGoesAndTheLockFollowsEachSave) {
    const fs::path path = directory / "fram.bin";
    write_file_bytes(path, Bytes(32768, 0x00));
    sim::Fram second;
    auto first = std::make_unique<sim::ImageBinding>(fram, "FRAM");
    ASSERT_EQ(first->attach(path), "");
    {
        sim::ImageBinding other(second, "FRAM");
        EXPECT_NE(other.open(path).find("is in use by another run"), std::string::npos);
        EXPECT_EQ(other.open(path, sim::ImageUse::Snapshot), "") << "a snapshot takes no lock";
    }
    fram_write(0x0010, 0x5A);  // saved: a new file took the old one's name
    sim::ImageBinding other(second, "FRAM");
    EXPECT_NE(other.open(path).find("is in use by another run"), std::string::npos)
        << "the new file is locked as the old one was";

    // A waiting binding gets the image once the first lets go, with what the first wrote.
    std::atomic<bool> announced{false};
    std::string waited;
    std::thread waiter([&] {
        waited = other.open(path, sim::ImageUse::Keep, [&](const std::string& line) {
            EXPECT_NE(line.find("waiting for the FRAM image"), std::string::npos) << line;
            announced = true;
        });
    });
    while (!announced) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    first.reset();
    waiter.join();
    EXPECT_EQ(waited, "");
    ASSERT_EQ(other.attach(), "");
    EXPECT_EQ(second.contents()[0x0010], 0x5A);
}

// Two runs that both found the image absent: one creates it, the other takes it as one that was
// there - refused while the first holds it, or waiting for it and loading what the first wrote.
TEST_F(ImageFiles, OfTwoCreatorsOfOneImageTheSecondTakesTheFirstOnesFile) {
    const fs::path path = directory / "new.bin";
    sim::Fram second;
    auto first = std::make_unique<sim::ImageBinding>(fram, "FRAM");
    sim::ImageBinding refused(second, "FRAM");
    sim::ImageBinding patient(second, "FRAM");
    std::atomic<bool> announced{false};
    ASSERT_EQ(first->open(path), "");
    ASSERT_EQ(refused.open(path), "") << "both find it absent";
    ASSERT_EQ(patient.open(path, sim::ImageUse::Keep,
                           [&](const std::string& /*line*/) { announced = true; }),
              "");
    ASSERT_EQ(first->attach(), "");
    EXPECT_TRUE(first->created());
    EXPECT_NE(refused.attach().find("is in use by another run"), std::string::npos);
    EXPECT_FALSE(refused.attached());

    std::string waited = "not yet";
    std::thread waiter([&] { waited = patient.attach(); });
    while (!announced) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fram_write(0x0020, 0x3C);
    first.reset();
    waiter.join();
    EXPECT_EQ(waited, "");
    EXPECT_FALSE(patient.created());
    EXPECT_EQ(second.contents()[0x0020], 0x3C);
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
