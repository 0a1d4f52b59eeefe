// Finding and reading the call-graph files of an image. GCC writes one next to each object; by
// default they are looked for in the image's build tree (the nearest folder above the image that
// holds CMakeCache.txt, else the image's own folder).
//
// A build tree holds the objects of several images and of the libraries they link, so the files
// are chosen by the image's file symbols, which name the source of every object the linker took:
// a library's object counts when the image names its source. CMake keeps each target's objects
// in CMakeFiles/<target>.dir; of the images built there (the targets with the image's
// extension), the one whose sources the image names every one of counts: the image's own target
// when it does, else the one with the most objects. So a copy of an image under another name is
// analysed as the image it is, and another image under a copy's name is not taken for it.
// CMake's compiler checks (other folders right under CMakeFiles) are left out.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/opterm-budget/call_graph.hpp"

namespace opterm_budget {

std::filesystem::path default_call_graph_folder(const std::filesystem::path& image);

struct LoadedCallGraph {
    CallGraph graph;
    std::size_t files = 0;
    std::string image_target;  // the image built in the tree whose objects were read, if any
    // Functions (CallGraph::readable names) that only the files left out define: parts of the
    // firmware that this image does not link.
    std::set<std::string> left_out;
};

// Reads the call-graph files under `folder` of the image at `image` whose file symbols are
// `image_sources`; nullopt with the reason in `error` when a file cannot be read or parsed, when
// there is none, or when no image built in the tree is made of the sources the image names.
std::optional<LoadedCallGraph> load_call_graph(const std::filesystem::path& folder,
                                               const std::filesystem::path& image,
                                               const std::vector<std::string>& image_sources,
                                               std::string& error);

}  // namespace opterm_budget
