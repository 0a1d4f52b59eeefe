// Every path one command touches, checked together before anything runs or is created: each
// output can be made where it is named, and no two paths meet where a write would land on another
// path's file - two options naming one file (under any name: a symbolic or hard link, "..", a
// folder reached through a link), a file where another option needs a folder, or a file in a
// folder that a recording fills. Nothing is created or changed by the check; the outputs' folders
// are made only when the run writes them.
#pragma once

#include <string>
#include <vector>

#include "tools/lib/command_line/exit_status.hpp"

namespace command_line {

// Why a command's paths were refused: one line ("--png 'a' and --vcd 'b' name the same file") and
// the status to end with - Failed for a path that cannot be written, BadArguments for paths that
// meet. Empty text: nothing to refuse.
struct PathRefusal {
    std::string text;
    ExitStatus status = ExitStatus::Success;
    explicit operator bool() const { return !text.empty(); }
};

class CommandPaths {
  public:
    // A file the command only reads (the image, --uart-in); "-" (standard input) is no file.
    void read(std::string option, std::string path);
    // A folder whose files ending in `suffix` the command reads (the call graphs' "*.ci"): no
    // output may be such a file.
    void read_folder(std::string option, std::string path, std::string suffix);
    // A file the command reads and writes back (a memory image); its own checks come when it is
    // opened, so here it only meets the other paths.
    void kept(std::string option, std::string path);
    // A file the command writes.
    void written(std::string option, std::string path);
    // A folder the command writes the files `names` into (screens' pictures), or, with no names,
    // a folder of numbered files without end (the frames of a recording), which holds nothing else.
    void folder(std::string option, std::string path, std::vector<std::string> names = {});

    // Each path alone, in the order given, then every pair.
    PathRefusal refusal() const;

  private:
    enum class Use { Read, ReadFolder, Kept, Written, Folder };
    struct Named {
        std::string option;
        std::string path;
        Use use;
        std::vector<std::string> names;  // Folder: its files; ReadFolder: the suffix read
    };
    std::vector<Named> paths_;
};

}  // namespace command_line
