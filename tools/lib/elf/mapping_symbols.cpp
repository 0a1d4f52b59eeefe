#include "tools/lib/elf/mapping_symbols.hpp"

#include <algorithm>

#include "tools/lib/elf/section_contents.hpp"

namespace elf {

namespace {

constexpr std::size_t kSymbolEntryBytes = 16;

std::uint32_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

}  // namespace

std::optional<std::vector<MappingSymbol>> mapping_symbols(std::span<const std::uint8_t> file,
                                                          std::string& error) {
    const auto table = section_contents(file, ".symtab", error);
    const auto names = section_contents(file, ".strtab", error);
    if (!table || !names) {
        return std::nullopt;
    }
    std::vector<MappingSymbol> symbols;
    for (std::size_t at = 0; at + kSymbolEntryBytes <= table->size(); at += kSymbolEntryBytes) {
        const std::size_t name = word_at(*table, at);
        // "$t", "$a", "$d", alone or with a suffix (".N"): the byte after the letter ends the name
        // or starts the suffix.
        if (name + 2 >= names->size() || (*names)[name] != '$') {
            continue;
        }
        const char kind = static_cast<char>((*names)[name + 1]);
        const auto after = (*names)[name + 2];
        if ((kind != 't' && kind != 'a' && kind != 'd') || (after != 0 && after != '.')) {
            continue;
        }
        symbols.push_back(MappingSymbol{word_at(*table, at + 4) & ~1u, kind != 'd'});
    }
    std::stable_sort(
        symbols.begin(), symbols.end(),
        [](const MappingSymbol& a, const MappingSymbol& b) { return a.address < b.address; });
    return symbols;
}

bool in_data(const std::vector<MappingSymbol>& symbols, std::uint32_t address) {
    const auto after = std::upper_bound(
        symbols.begin(), symbols.end(), address,
        [](std::uint32_t a, const MappingSymbol& symbol) { return a < symbol.address; });
    return after != symbols.begin() && !std::prev(after)->code;
}

}  // namespace elf
