// `--coverage FILE.info` of run, call and screens: the image's executed instructions, mapped to
// source lines through its line table, written to FILE as LCOV line and branch data once the
// command ends (tools/lib/image_coverage). Taken out of a command's arguments before the options
// the runners share are parsed.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/lib/command_line/command_paths.hpp"
#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/lib/image_coverage/coverage_file.hpp"

namespace opterm_emu {

// Removes `--coverage FILE` from `args`, leaving FILE in `path`; false with the reason in `error`
// for a missing value or a second --coverage.
bool take_coverage_option(std::vector<std::string>& args, std::optional<std::string>& path,
                          std::string& error);

// The coverage of one command's run: prepared before anything runs, counting from the emulator's
// start and written at the end, whatever way the run ended.
class CoverageRecording {
  public:
    // Nothing to do without `path`. Success, or the status with one line on `err`: 2 for an image
    // without a line table, 1 for a file that cannot be written.
    command_line::ExitStatus prepare(const std::optional<std::string>& path,
                                     const std::string& image_path, const std::string& command,
                                     std::ostream& err);
    // The coverage file among the paths the command checks together (command_paths.hpp): never
    // the image, nor another output.
    void add_paths(command_line::CommandPaths& paths) const;
    // Starts counting in `emulator`; Success or Failed with one line on `err`.
    command_line::ExitStatus start(emulator::Emulator& emulator, std::ostream& err) const;
    // Writes the file from what `emulator` counted; `status` is the command's, kept unless the file
    // cannot be written (Failed, with one line on `err`).
    command_line::ExitStatus finish(const emulator::Emulator& emulator, const elf::ElfImage& image,
                                    command_line::ExitStatus status, std::ostream& err) const;

  private:
    std::optional<image_coverage::CoverageFile> file_;
    std::string command_;
    std::optional<std::string> path_;
};

// --coverage FILE, when given, as an output among `paths`.
void add_coverage_path(const std::optional<std::string>& path, command_line::CommandPaths& paths);

}  // namespace opterm_emu
