// Where the runners write when the user names no file, and whether a file or folder the user named
// as an output can be written: checked before a run starts, without creating or changing anything,
// so that a run of minutes does not end in "cannot write".
#pragma once

#include <string>
#include <string_view>

namespace command_line {

// The default path of an output `name` of `program`: out/sim/NAME for opterm-sim, out/emu/NAME for
// opterm-emu, so that the two runners never overwrite each other's pictures.
std::string default_output(std::string_view program, std::string_view name);

// "" unless `path` is a name no file (`file`) or folder could ever be made under: empty, longer
// than a path may be, holding a name longer than the file system allows, ending in '/' where a
// file is wanted, or leading through a loop of symbolic links. Else why, naming the path.
std::string unmakeable_name_problem(const std::string& path, bool file);

// "" when a file can be written at `path`: a name that can be made, no folder, a plain file
// writable if it exists, and the nearest folder above it that exists is a folder that can be
// written into (the folders missing below it are created when the file is written). Otherwise why
// not, naming the path.
std::string output_file_problem(const std::string& path);

// "" when files can be written into the folder `path` (a name that can be made, and it exists or
// can be created, and is writable), else why not.
std::string output_folder_problem(const std::string& path);

}  // namespace command_line
