#include "tools/opterm-budget/call_graph_folder.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "tools/opterm-budget/call_graph_file.hpp"

namespace opterm_budget {

namespace fs = std::filesystem;

namespace {

// The firmware's own image: a copy of it under another name (or any image whose own objects the
// build does not hold) is analysed with its objects.
constexpr const char* kFirmwareImage = "opterm.elf";

// Whether a folder right under CMakeFiles holds objects of the image built as `image_target`.
bool belongs_to_image(const fs::path& folder, const fs::path& image_target) {
    const std::string name = folder.filename().string();
    if (!name.ends_with(".dir")) {
        return false;  // CMake's compiler identification and checks
    }
    const fs::path target = name.substr(0, name.size() - 4);
    return target == image_target || target.extension() != image_target.extension();
}

// The image target whose objects count: the image's own name when the build has objects of that
// name, else the firmware's image.
fs::path image_target(const fs::path& folder, const fs::path& image) {
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(folder, ignored), end; !ignored && it != end;
         it.increment(ignored)) {
        if (it->is_directory(ignored) &&
            it->path().filename() == image.filename().string() + ".dir") {
            return image.filename();
        }
    }
    return kFirmwareImage;
}

}  // namespace

fs::path default_call_graph_folder(const fs::path& image) {
    const fs::path start = fs::absolute(image).parent_path();
    for (fs::path folder = start; !folder.empty(); folder = folder.parent_path()) {
        std::error_code ignored;
        if (fs::exists(folder / "CMakeCache.txt", ignored)) {
            return folder;
        }
        if (folder == folder.root_path()) {
            break;
        }
    }
    return start;
}

std::optional<LoadedCallGraph> load_call_graph(const fs::path& folder, const fs::path& image,
                                               std::string& error) {
    std::error_code failure;
    fs::recursive_directory_iterator it(folder, failure);
    if (failure) {
        error = "cannot read the folder " + folder.string() + ": " + failure.message();
        return std::nullopt;
    }
    const fs::path target = image_target(folder, image);
    std::vector<fs::path> files;
    for (; it != fs::recursive_directory_iterator(); it.increment(failure)) {
        if (failure) {
            error = "cannot read the folder " + folder.string() + ": " + failure.message();
            return std::nullopt;
        }
        const fs::path& path = it->path();
        if (it->is_directory() && path.parent_path().filename() == "CMakeFiles" &&
            !belongs_to_image(path, target)) {
            it.disable_recursion_pending();
        } else if (it->is_regular_file() && path.extension() == ".ci") {
            files.push_back(path);
        }
    }
    if (files.empty()) {
        error = "no call-graph files (*.ci) under " + folder.string() +
                ": build the image with -fstack-usage -fcallgraph-info=su";
        return std::nullopt;
    }
    std::sort(files.begin(), files.end());
    LoadedCallGraph loaded;
    for (const fs::path& path : files) {
        std::ifstream stream(path);
        if (!stream) {
            error = "cannot read " + path.string();
            return std::nullopt;
        }
        const std::string text{std::istreambuf_iterator<char>(stream),
                               std::istreambuf_iterator<char>()};
        const auto file = parse_call_graph(text, error);
        if (!file) {
            error = path.string() + ": " + error;
            return std::nullopt;
        }
        loaded.graph.add(*file);
        ++loaded.files;
    }
    return loaded;
}

}  // namespace opterm_budget
