#include "tools/lib/board_setup/memory_images.hpp"

#include "sim/core/stop_request.hpp"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace board_setup {

command_line::ExitStatus attach_memory_images(sim::Board& board, const MemoryImageFiles& files,
                                              std::string_view tool, std::ostream& err) {
    const sim::ImageUse use = files.snapshot ? sim::ImageUse::Snapshot : sim::ImageUse::Keep;
    sim::ImageWaiting waiting;
    if (files.wait) {
        waiting = [&err, tool](const std::string& line) {
            err << tool << ": " << line << "\n" << std::flush;
        };
    }
    std::vector<sim::ImageBinding*> named;
    for (const auto& [path, binding] :
         {std::pair{&files.fram, &board.fram_image}, std::pair{&files.flash, &board.flash_image}}) {
        if (!*path) {
            continue;
        }
        if (const std::string refused = binding->open(**path, use, waiting); !refused.empty()) {
            // A stop asked for while it waited for an image ends the command as it would a run.
            return command_line::fail(err, tool, refused,
                                      sim::stop_requested() ? command_line::ExitStatus::Interrupted
                                                            : command_line::ExitStatus::Failed);
        }
        named.push_back(binding);
    }
    for (sim::ImageBinding* binding : named) {
        if (const std::string refused = binding->attach(); !refused.empty()) {
            return command_line::fail(err, tool, refused, command_line::ExitStatus::Failed);
        }
        if (binding->created()) {
            err << tool << ": " << binding->created_text() << "\n";
        }
    }
    return command_line::ExitStatus::Success;
}

void add_image_paths(const MemoryImageFiles& files, command_line::CommandPaths& paths) {
    if (files.fram) {
        paths.kept("--fram-image", *files.fram);
    }
    if (files.flash) {
        paths.kept("--flash-image", *files.flash);
    }
}

void write_snapshot_note(std::ostream& out, const sim::Board& board) {
    std::vector<std::string> copies;
    for (const sim::ImageBinding* binding : {&board.fram_image, &board.flash_image}) {
        if (binding->attached() && binding->use() == sim::ImageUse::Snapshot) {
            copies.push_back("'" + binding->path() + "'");
        }
    }
    if (copies.empty()) {
        return;
    }
    out << "memory images: the run used a copy of " << copies.front()
        << (copies.size() == 2 ? " and of " + copies.back() : "")
        << " (--image-snapshot); its changes are discarded, the "
        << (copies.size() == 2 ? "files are" : "file is") << " as before\n";
}

}  // namespace board_setup
