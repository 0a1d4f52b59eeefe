// The image's line table: which source line each instruction address came from, read from the
// DWARF line programs of its .debug_line section (versions 2 to 5, as gcc and the assembler emit
// them for the chip: 32-bit addresses, one operation per instruction word).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace debug_lines {

// One row of the decoded table: the instructions from `address` up to the next row's address
// belong to `line` of files[file]. A row with end_sequence closes its sequence: its address is
// one past the sequence's last byte and it names no line.
struct LineRow {
    std::uint32_t address = 0;
    std::uint32_t file = 0;  // index into LineTable::files
    std::uint32_t line = 0;
    bool is_stmt = false;
    bool end_sequence = false;
};

struct LineTable {
    std::vector<std::string> files;  // full paths, each once, lexically normalised
    std::vector<LineRow> rows;       // in the order the programs give them, sequence by sequence
};

// The sections the line programs read: .debug_line and the string sections that DWARF 5 file
// tables point into (either may be empty when no unit uses it).
struct LineSections {
    std::span<const std::uint8_t> line;
    std::span<const std::uint8_t> line_str;
    std::span<const std::uint8_t> str;
};

// Decodes every unit's line program, leaving out the sequences of discarded code (those the linker
// put at address 0); nullopt with the reason in `error` when a header or a program
// is malformed or runs past its section (nothing is read outside the spans).
std::optional<LineTable> decode_line_table(const LineSections& sections, std::string& error);

// The line table of the ELF file `file`; a file without .debug_line gives an error that says the
// image carries no line table.
std::optional<LineTable> line_table_of_elf(std::span<const std::uint8_t> file, std::string& error);

}  // namespace debug_lines
