// The ARM mapping symbols of an image ($t, $a: code from here on; $d: data from here on, such as
// the constants the compiler places after a function), which tell the bytes of a section that are
// instructions from those that are not. The image loader leaves them out of its symbols.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace elf {

struct MappingSymbol {
    std::uint32_t address = 0;
    bool code = false;  // $t or $a; false for $d
};

// In address order; none when the file has no symbol table. nullopt with the reason in `error`
// when the table or its names lie outside the file.
std::optional<std::vector<MappingSymbol>> mapping_symbols(std::span<const std::uint8_t> file,
                                                          std::string& error);

// Whether `address` lies in data by the mapping symbols (`symbols` in address order): the last
// symbol at or below it is $d. Addresses before the first symbol count as code.
bool in_data(const std::vector<MappingSymbol>& symbols, std::uint32_t address);

}  // namespace elf
