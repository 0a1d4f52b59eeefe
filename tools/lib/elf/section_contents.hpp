// The bytes of a section of an ELF file by its name (".debug_line", ".debug_str"), for readers of
// the sections that the image loader leaves aside: those that take no room in the chip.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace elf {

// The content of the section named `name`; an empty span when the file has no such section (or it
// holds no bytes); nullopt with the reason in `error` when the section headers or the section lie
// outside the file. `file` must be a 32-bit little-endian ELF file (parse_elf checks that).
std::optional<std::span<const std::uint8_t>> section_contents(std::span<const std::uint8_t> file,
                                                              std::string_view name,
                                                              std::string& error);

// The whole of a plain file, held to the limits of load_elf; nullopt with the reason in `error`.
std::optional<std::vector<std::uint8_t>> read_image_file(const std::string& path,
                                                         std::string& error);

}  // namespace elf
