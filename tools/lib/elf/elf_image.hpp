// Loads a 32-bit little-endian ARM ELF executable: the bytes that a programmer would write into the
// chip (the file content of every loadable segment, at its load address) and the symbol table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace elf {

struct Segment {
    std::uint32_t address;  // load (physical) address: where the bytes sit in the chip's memory
    std::vector<std::uint8_t> bytes;
};

enum class SymbolKind { Function, Object, Other };

struct Symbol {
    std::string name;       // as the linker sees it (mangled for C++ functions)
    std::uint32_t address;  // a Thumb function's address without the Thumb bit
    std::uint32_t size;
    SymbolKind kind;
};

// A section that takes room in the chip's memories (SHF_ALLOC): code, constants, variables, stack.
struct Section {
    std::string name;
    std::uint32_t address;  // where it sits when the image runs
    std::uint32_t size;
    bool has_content;  // bytes in the file (.text, .data), not just room (.bss, .stack)
};

struct ElfImage {
    std::uint32_t entry = 0;
    std::vector<Segment> segments;  // loadable segments with file content, in file order
    std::vector<Symbol> symbols;    // named functions, objects and linker symbols
    // The file symbols: the source (or object) file of each input the linker took, as the
    // compiler named it; none when the local symbols are stripped.
    std::vector<std::string> source_files;
    std::vector<Section> sections;  // allocated sections, in file order
};

// Parses an ELF file held in memory; on error returns nullopt and says why in `error`.
std::optional<ElfImage> parse_elf(std::span<const std::uint8_t> file, std::string& error);

// Reads and parses the ELF file at `path`.
std::optional<ElfImage> load_elf(const std::string& path, std::string& error);

}  // namespace elf
