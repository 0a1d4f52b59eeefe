#include "tools/opterm-budget/image_lookup.hpp"

#include <algorithm>
#include <string>

#include "tools/lib/elf/symbol_table.hpp"

namespace opterm_budget {

std::optional<std::uint32_t> word_at(const elf::ElfImage& image, std::uint32_t address) {
    const auto segment = std::find_if(
        image.segments.begin(), image.segments.end(), [address](const elf::Segment& s) {
            // In 64 bits: a word at the very top of the address space must not wrap to fit.
            return address >= s.address && std::uint64_t{address - s.address} + 4 <= s.bytes.size();
        });
    if (segment == image.segments.end()) {
        return std::nullopt;
    }
    const std::uint8_t* bytes = segment->bytes.data() + (address - segment->address);
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

const elf::Symbol* function_at(const elf::ElfImage& image, std::uint32_t address) {
    const auto found = std::find_if(
        image.symbols.begin(), image.symbols.end(), [address](const elf::Symbol& symbol) {
            return symbol.kind == elf::SymbolKind::Function && symbol.address == (address & ~1u);
        });
    return found == image.symbols.end() ? nullptr : &*found;
}

std::vector<const elf::Symbol*> symbols_named(const elf::ElfImage& image, std::string_view name) {
    std::vector<const elf::Symbol*> found;
    for (const elf::Symbol& symbol : image.symbols) {
        if (symbol.kind == elf::SymbolKind::Other) {
            continue;
        }
        const std::string readable = elf::SymbolTable::demangle(symbol.name);
        if (symbol.name == name || readable == name ||
            std::string_view(readable).substr(0, readable.find('(')) == name) {
            found.push_back(&symbol);
        }
    }
    return found;
}

}  // namespace opterm_budget
