// A folder of one test's own in the temporary folder, for the files a test makes (memory images,
// pictures, inputs): named after the test and the process, since several builds may run the tests
// at once; empty when made, removed with the object.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace test_support {

// A path of this process alone in the temporary folder; nothing is made there.
inline std::filesystem::path scratch_path(const std::string& name) {
    return std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(::getpid()));
}

class ScratchFolder {
  public:
    // `prefix` says whose files these are; the running test's name follows it.
    explicit ScratchFolder(const std::string& prefix)
        : path_(scratch_path(prefix + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // A file in the folder holding `bytes`; its path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace test_support
