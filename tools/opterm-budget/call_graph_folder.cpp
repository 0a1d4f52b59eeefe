#include "tools/opterm-budget/call_graph_folder.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

#include "tools/opterm-budget/call_graph_file.hpp"

namespace opterm_budget {

namespace fs = std::filesystem;

namespace {

// One call-graph file, parsed, and the image target whose own objects hold it ("" for a
// library's or a folder outside CMake's layout).
struct FoundGraph {
    fs::path path;
    CallGraphFile file;
    std::string image_target;
};

// The image target whose objects lie in `folder`, right under CMakeFiles: "" for another target
// (a library), nullopt for CMake's compiler identification and checks.
std::optional<std::string> target_of_folder(const fs::path& folder, const fs::path& image) {
    const std::string name = folder.filename().string();
    if (!name.ends_with(".dir")) {
        return std::nullopt;
    }
    const fs::path target = name.substr(0, name.size() - 4);
    return target.extension() == image.extension() ? target.string() : "";
}

std::optional<std::vector<FoundGraph>> read_call_graph_files(const fs::path& folder,
                                                             const fs::path& image,
                                                             std::string& error) {
    std::error_code failure;
    fs::recursive_directory_iterator it(folder, failure);
    if (failure) {
        error = "cannot read the folder " + folder.string() + ": " + failure.message();
        return std::nullopt;
    }
    std::vector<std::pair<fs::path, std::string>> paths;  // each file and its image target
    std::string target;                                   // of the target folder being walked
    int target_depth = -1;
    for (; it != fs::recursive_directory_iterator(); it.increment(failure)) {
        if (failure) {
            error = "cannot read the folder " + folder.string() + ": " + failure.message();
            return std::nullopt;
        }
        if (it.depth() <= target_depth) {
            target.clear();
            target_depth = -1;
        }
        const fs::path& path = it->path();
        if (it->is_directory() && path.parent_path().filename() == "CMakeFiles") {
            const auto owner = target_of_folder(path, image);
            if (!owner) {
                it.disable_recursion_pending();
            } else if (!owner->empty()) {
                target = *owner;
                target_depth = it.depth();
            }
        } else if (it->is_regular_file() && path.extension() == ".ci") {
            paths.emplace_back(path, target);
        }
    }
    if (paths.empty()) {
        error = "no call-graph files (*.ci) under " + folder.string() +
                ": build the image with -fstack-usage -fcallgraph-info=su";
        return std::nullopt;
    }
    std::sort(paths.begin(), paths.end());
    std::vector<FoundGraph> found;
    for (const auto& [path, owner] : paths) {
        std::ifstream stream(path);
        if (!stream) {
            error = "cannot read " + path.string();
            return std::nullopt;
        }
        const std::string text{std::istreambuf_iterator<char>(stream),
                               std::istreambuf_iterator<char>()};
        auto file = parse_call_graph(text, error);
        if (!file) {
            error = path.string() + ": " + error;
            return std::nullopt;
        }
        found.push_back({path, std::move(*file), owner});
    }
    return found;
}

// The image target whose objects make the image: every source it compiles named by the image.
// "" when the files lie in no image target; nullopt with `error` when none matches.
std::optional<std::string> matching_image_target(const std::vector<FoundGraph>& found,
                                                 const fs::path& image,
                                                 const std::set<std::string>& sources,
                                                 const fs::path& folder, std::string& error) {
    std::map<std::string, std::pair<std::size_t, bool>> targets;  // objects, all sources named
    for (const FoundGraph& graph : found) {
        if (graph.image_target.empty()) {
            continue;
        }
        auto& [objects, named] = targets.try_emplace(graph.image_target, 0, true).first->second;
        ++objects;
        named = named && sources.contains(fs::path(graph.file.source).filename().string());
    }
    if (targets.empty()) {
        return "";
    }
    const std::string own = image.filename().string();
    // An image without file symbols is taken for the target of its name.
    if (const auto it = targets.find(own);
        it != targets.end() && (it->second.second || sources.empty())) {
        return own;
    }
    std::string best;
    std::size_t best_objects = 0;
    std::string built;
    for (const auto& [name, objects_and_named] : targets) {
        built += (built.empty() ? "" : ", ") + name;
        if (objects_and_named.second && objects_and_named.first > best_objects) {
            best = name;
            best_objects = objects_and_named.first;
        }
    }
    if (best.empty()) {
        error = sources.empty()
                    ? "the image names no source files (its local symbols are stripped), so its "
                      "objects under " +
                          folder.string() + " cannot be told from those of " + built +
                          ": name its call-graph folder with --call-graphs"
                    : "none of the images built under " + folder.string() + " (" + built +
                          ") is made of the sources the image names: name its call-graph "
                          "folder with --call-graphs";
        return std::nullopt;
    }
    return best;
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
                                               const std::vector<std::string>& image_sources,
                                               std::string& error) {
    const auto found = read_call_graph_files(folder, image, error);
    if (!found) {
        return std::nullopt;
    }
    std::set<std::string> sources;
    for (const std::string& name : image_sources) {
        sources.insert(fs::path(name).filename().string());
    }
    const auto target = matching_image_target(*found, image, sources, folder, error);
    if (!target) {
        return std::nullopt;
    }
    LoadedCallGraph loaded;
    loaded.image_target = *target;
    for (const FoundGraph& graph : *found) {
        // Without file symbols every library object counts, as the linker may have taken any.
        const bool counts =
            graph.image_target.empty()
                ? sources.empty() || sources.contains(fs::path(graph.file.source).filename())
                : graph.image_target == *target;
        if (counts) {
            loaded.graph.add(graph.file);
            ++loaded.files;
        } else {
            for (const FunctionFrame& function : graph.file.functions) {
                loaded.left_out.insert(CallGraph::readable(function.title));
            }
        }
    }
    for (const FoundGraph& graph : *found) {
        for (const FunctionFrame& function : graph.file.functions) {
            if (loaded.graph.find(function.title) != nullptr) {
                loaded.left_out.erase(CallGraph::readable(function.title));
            }
        }
    }
    if (loaded.files == 0) {
        error = "none of the call-graph files under " + folder.string() +
                " is of a source the image names";
        return std::nullopt;
    }
    return loaded;
}

}  // namespace opterm_budget
