// The emulator's counts per instruction (emulator::InstructionCoverage) as counts per source line,
// through the image's line table: a line executed as often as the most executed of its
// instructions, and each conditional branch on it (B<cond>, CBZ, CBNZ) with how often it was taken
// and not taken. Lines the table lists whose instructions never ran count 0.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/lib/debug_lines/line_table.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/elf/mapping_symbols.hpp"
#include "tools/lib/emulator/instruction_coverage.hpp"

namespace image_coverage {

struct BranchCounts {
    std::uint32_t address = 0;  // of the branch instruction
    std::uint64_t taken = 0;
    std::uint64_t not_taken = 0;
    bool reached = false;  // the branch executed at all
};

struct FunctionCount {
    std::string name;  // the linker's (mangled) name
    std::uint32_t line = 0;
    std::uint64_t entries = 0;  // executions of its first instruction
};

struct FileCoverage {
    std::string path;
    std::map<std::uint32_t, std::uint64_t> lines;  // line -> executions
    // line -> its conditional branches, in address order, those never reached too: the
    // instructions are walked from each row's address, over the data that the mapping symbols
    // mark ($d).
    std::map<std::uint32_t, std::vector<BranchCounts>> branches;
    std::vector<FunctionCount> functions;  // in address order
};

// The first halfword of code at an address, from the image's flash content (none outside it).
using CodeReader = std::function<std::optional<std::uint16_t>(std::uint32_t address)>;
CodeReader flash_reader(const elf::ElfImage& image);

// True for the conditional branches of Thumb-2 whose first halfword is `first` and second (for a
// 32-bit encoding) `second`.
bool is_conditional_branch(std::uint16_t first, std::uint16_t second);

// Files in path order. Functions come from the image's function symbols, placed on the line of
// their first instruction.
std::vector<FileCoverage> source_lines(const debug_lines::LineTable& table,
                                       const emulator::InstructionCoverage& coverage,
                                       const elf::ElfImage& image,
                                       const std::vector<elf::MappingSymbol>& mapping);

}  // namespace image_coverage
