// The LCOV file of a run of the image (opterm-emu --coverage FILE.info): prepared before the run,
// so that an image without a line table is refused with nothing run, and written whole at the end
// (a replacement file renamed over the old one).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/lib/debug_lines/line_table.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/elf/mapping_symbols.hpp"
#include "tools/lib/emulator/instruction_coverage.hpp"

namespace image_coverage {

class CoverageFile {
  public:
    // The line table of the image file at `image_path`, for the output `path` (which the caller
    // has checked); nullopt with the reason in `error`.
    static std::optional<CoverageFile> prepare(const std::string& image_path,
                                               const std::string& path, std::string& error);

    const std::string& path() const { return path_; }

    // Writes what `coverage` counted, as the test `test_name`; "" or why not.
    std::string write(const emulator::InstructionCoverage& coverage, const elf::ElfImage& image,
                      const std::string& test_name) const;

  private:
    CoverageFile(std::string path, debug_lines::LineTable table,
                 std::vector<elf::MappingSymbol> mapping)
        : path_(std::move(path)), table_(std::move(table)), mapping_(std::move(mapping)) {}

    std::string path_;
    debug_lines::LineTable table_;
    std::vector<elf::MappingSymbol> mapping_;
};

}  // namespace image_coverage
