// Every file under a folder with its size: what a refused command must leave as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace test_support {

// Each path under `folder`, a plain file with its size, anything else with 0.
inline std::map<std::string, std::uintmax_t> folder_contents(const std::filesystem::path& folder) {
    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        files[entry.path().string()] = entry.is_regular_file() ? entry.file_size() : 0;
    }
    return files;
}

}  // namespace test_support
