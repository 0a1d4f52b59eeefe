#include "tools/lib/elf/section_contents.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace elf {

namespace {

constexpr std::size_t kElfHeaderBytes = 52;
constexpr std::size_t kSectionEntryBytes = 40;
constexpr std::uint32_t kNoBitsType = 8;

std::uint32_t field16(std::span<const std::uint8_t> file, std::size_t at) {
    return std::uint32_t{file[at]} | std::uint32_t{file[at + 1]} << 8;
}

std::uint32_t field32(std::span<const std::uint8_t> file, std::size_t at) {
    return field16(file, at) | field16(file, at + 2) << 16;
}

bool file_holds(std::span<const std::uint8_t> file, std::uint64_t offset, std::uint64_t size) {
    return offset <= file.size() && size <= file.size() - offset;
}

// Bounds far beyond any image for this chip: a crafted file is refused in one line instead of
// taking the process's memory.
constexpr std::uintmax_t kLargestFile = 64u * 1024 * 1024;

}  // namespace

std::optional<std::span<const std::uint8_t>> section_contents(std::span<const std::uint8_t> file,
                                                              std::string_view name,
                                                              std::string& error) {
    if (!file_holds(file, 0, kElfHeaderBytes)) {
        error = "not an ELF file";
        return std::nullopt;
    }
    const std::uint32_t table = field32(file, 32);
    const std::uint32_t entry_size = field16(file, 46);
    const std::uint32_t count = field16(file, 48);
    const std::uint32_t names_index = field16(file, 50);
    if (count == 0 || names_index == 0 || names_index >= count) {
        return std::span<const std::uint8_t>{};
    }
    if (entry_size < kSectionEntryBytes ||
        !file_holds(file, table, std::uint64_t{entry_size} * count)) {
        error = "the section header table lies outside the file";
        return std::nullopt;
    }
    const std::size_t names_at = table + static_cast<std::size_t>(names_index) * entry_size;
    const std::uint32_t names = field32(file, names_at + 16);
    const std::uint32_t names_size = field32(file, names_at + 20);
    if (!file_holds(file, names, names_size)) {
        error = "the section names lie outside the file";
        return std::nullopt;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = table + static_cast<std::size_t>(i) * entry_size;
        const std::uint32_t name_at = field32(file, at);
        if (name_at >= names_size || names_size - name_at < name.size() + 1 ||
            std::string_view(reinterpret_cast<const char*>(file.data()) + names + name_at,
                             name.size()) != name ||
            file[names + name_at + name.size()] != 0) {
            continue;
        }
        if (field32(file, at + 4) == kNoBitsType) {
            return std::span<const std::uint8_t>{};
        }
        const std::uint32_t offset = field32(file, at + 16);
        const std::uint32_t size = field32(file, at + 20);
        if (!file_holds(file, offset, size)) {
            error = "section " + std::string(name) + " lies outside the file";
            return std::nullopt;
        }
        return file.subspan(offset, size);
    }
    return std::span<const std::uint8_t>{};
}

std::optional<std::vector<std::uint8_t>> read_image_file(const std::string& path,
                                                         std::string& error) {
    // Only a plain file (or a link to one) is read: a folder opens as a stream whose reading
    // throws, and a device such as /dev/zero never ends.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) {
        error = path + " is a folder, not an image file";
        return std::nullopt;
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = path + " is not a plain file";
        return std::nullopt;
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = "cannot open " + path + (std::filesystem::exists(status) ? "" : ": no such file");
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kLargestFile) {
        error = path + ": " + std::to_string(size) +
                " bytes, far more than an image for this chip (" + std::to_string(kLargestFile) +
                " at most)";
        return std::nullopt;
    }
    std::vector<std::uint8_t> file;
    file.reserve(ec ? 0 : static_cast<std::size_t>(size));
    char chunk[65536];
    while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
        file.insert(file.end(), chunk, chunk + stream.gcount());
        if (file.size() > kLargestFile) {
            error = path + ": more than " + std::to_string(kLargestFile) +
                    " bytes, far more than an image for this chip";
            return std::nullopt;
        }
    }
    if (stream.bad()) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return file;
}

}  // namespace elf
