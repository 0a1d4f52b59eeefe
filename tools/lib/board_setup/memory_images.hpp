// The memory image files of `run` and `call`, the same for opterm-sim and opterm-emu: both images
// checked before either is created or loaded, one file for both chips refused, a line for each
// image created, and the note that a snapshot run leaves its files as they were.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "sim/board/board.hpp"
#include "tools/lib/command_line/command_paths.hpp"
#include "tools/lib/command_line/exit_status.hpp"

namespace board_setup {

struct MemoryImageFiles {
    std::optional<std::string> fram;
    std::optional<std::string> flash;
    bool snapshot = false;  // --image-snapshot: run on copies, the files only read
    bool wait = false;      // --wait-for-images: wait for an image another run holds
};

// The images' paths, for the check of every path of the command before anything runs: both are
// written back (a snapshot's too may not be another option's output), and they must be two files.
void add_image_paths(const MemoryImageFiles& files, command_line::CommandPaths& paths);

// Opens the images named (nothing changes yet), taking their locks, then attaches them: loads each
// chip, or creates an absent image with a line on `err` ("<tool>: created the FRAM image ...").
// An image another run holds is refused, or with `wait` waited for after a line saying so.
// Returns Success, or Failed when an image cannot be used (Interrupted when a stop was asked for
// while waiting), with one line on `err` ("<tool>: ..."); on failure no file was created or
// changed. The locks stay with the board's images until the board goes.
command_line::ExitStatus attach_memory_images(sim::Board& board, const MemoryImageFiles& files,
                                              std::string_view tool, std::ostream& err);

// For a snapshot run: the line that says the images' changes were discarded; else nothing.
void write_snapshot_note(std::ostream& out, const sim::Board& board);

}  // namespace board_setup
