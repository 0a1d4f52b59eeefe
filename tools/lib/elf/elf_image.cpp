#include "tools/lib/elf/elf_image.hpp"

#include "tools/lib/elf/section_contents.hpp"

#include <algorithm>
#include <iterator>

namespace elf {

namespace {

// Field positions of the ELF32 structures (System V ABI, ELF32 little-endian).
constexpr std::size_t kHeaderSize = 52;
constexpr std::uint8_t kClass32 = 1;
constexpr std::uint8_t kLittleEndian = 1;
constexpr std::uint16_t kTypeExecutable = 2;
constexpr std::uint16_t kMachineArm = 40;
constexpr std::size_t kProgramHeaderSize = 32;
constexpr std::uint32_t kSegmentLoad = 1;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kSectionSymbolTable = 2;
constexpr std::uint32_t kSectionNoBits = 8;
constexpr std::uint32_t kSectionAllocated = 0x2;
constexpr std::size_t kSymbolSize = 16;
constexpr std::uint8_t kSymbolObject = 1;
constexpr std::uint8_t kSymbolFunction = 2;
constexpr std::uint8_t kSymbolSection = 3;
constexpr std::uint8_t kSymbolFile = 4;

// Bounds far beyond any image for this chip (today's, with its debug information, is 0.7 MB with
// 50 kB of symbol names, the longest 72 bytes), so that a crafted file is refused in one line
// instead of taking the process's memory.
constexpr std::size_t kLongestName = 4096;
constexpr std::size_t kMostNameBytes = 8u * 1024 * 1024;
constexpr std::size_t kMostSymbols = 200'000;

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> file) : file_(file) {}

    bool holds(std::uint64_t offset, std::uint64_t size) const {
        return offset <= file_.size() && size <= file_.size() - offset;
    }
    std::uint16_t u16(std::size_t offset) const {
        return static_cast<std::uint16_t>(file_[offset] | file_[offset + 1] << 8);
    }
    std::uint32_t u32(std::size_t offset) const {
        return std::uint32_t{file_[offset]} | std::uint32_t{file_[offset + 1]} << 8 |
               std::uint32_t{file_[offset + 2]} << 16 | std::uint32_t{file_[offset + 3]} << 24;
    }
    std::uint8_t u8(std::size_t offset) const { return file_[offset]; }
    std::span<const std::uint8_t> bytes(std::size_t offset, std::size_t size) const {
        return file_.subspan(offset, size);
    }

  private:
    std::span<const std::uint8_t> file_;
};

bool read_segments(const Reader& in, ElfImage& image, std::string& error) {
    const std::uint32_t table = in.u32(28);
    const std::uint16_t entry_size = in.u16(42);
    const std::uint16_t count = in.u16(44);
    if (count == 0) {
        error = "the file has no program headers";
        return false;
    }
    if (entry_size < kProgramHeaderSize || !in.holds(table, std::uint64_t{entry_size} * count)) {
        error = "the program header table lies outside the file";
        return false;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t at = table + static_cast<std::size_t>(i) * entry_size;
        if (in.u32(at) != kSegmentLoad) {
            continue;
        }
        const std::uint32_t offset = in.u32(at + 4);
        const std::uint32_t load_address = in.u32(at + 12);
        const std::uint32_t file_size = in.u32(at + 16);
        const std::uint32_t memory_size = in.u32(at + 20);
        const std::string segment = "segment " + std::to_string(i);
        if (file_size > memory_size) {
            error = segment + " holds more bytes in the file than in memory";
            return false;
        }
        if (!in.holds(offset, file_size)) {
            error = segment + " lies outside the file";
            return false;
        }
        if (file_size == 0) {
            continue;  // memory that the start-up code fills, nothing to load
        }
        if (std::uint64_t{load_address} + file_size > 0x100000000u) {
            error = segment + " runs past the end of the address space";
            return false;
        }
        const auto bytes = in.bytes(offset, file_size);
        image.segments.push_back(Segment{load_address, {bytes.begin(), bytes.end()}});
    }
    if (image.segments.empty()) {
        error = "the file has no loadable content";
        return false;
    }
    return true;
}

// The symbol table is optional: a stripped image runs, its reports just name no functions.
bool read_symbols(const Reader& in, ElfImage& image, std::string& error) {
    const std::uint32_t table = in.u32(32);
    const std::uint16_t entry_size = in.u16(46);
    const std::uint16_t count = in.u16(48);
    if (count == 0) {
        return true;
    }
    if (entry_size < kSectionHeaderSize || !in.holds(table, std::uint64_t{entry_size} * count)) {
        error = "the section header table lies outside the file";
        return false;
    }
    std::size_t name_bytes = 0;  // of every symbol's name, against kMostNameBytes
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t at = table + static_cast<std::size_t>(i) * entry_size;
        if (in.u32(at + 4) != kSectionSymbolTable) {
            continue;
        }
        const std::uint32_t offset = in.u32(at + 16);
        const std::uint32_t size = in.u32(at + 20);
        const std::uint32_t link = in.u32(at + 24);
        if (!in.holds(offset, size) || link >= count) {
            error = "the symbol table lies outside the file";
            return false;
        }
        const std::size_t names_at = table + static_cast<std::size_t>(link) * entry_size;
        const std::uint32_t names = in.u32(names_at + 16);
        const std::uint32_t names_size = in.u32(names_at + 20);
        if (!in.holds(names, names_size)) {
            error = "the symbol names lie outside the file";
            return false;
        }
        for (std::uint64_t s = 0; s + kSymbolSize <= size; s += kSymbolSize) {
            const std::size_t symbol = offset + s;
            const std::uint32_t name = in.u32(symbol);
            const std::uint8_t type = in.u8(symbol + 12) & 0x0F;
            if (name == 0 || name >= names_size || type == kSymbolSection) {
                continue;
            }
            // cppcheck-suppress redundantAssignment ; a call of bytes(), not an assignment to it
            const auto text_bytes = in.bytes(std::size_t{names} + name, names_size - name);
            const auto end = std::find(text_bytes.begin(), text_bytes.end(), std::uint8_t{0});
            if (end == text_bytes.end()) {
                error = "a symbol's name runs past the end of the symbol names";
                return false;
            }
            const auto length = static_cast<std::size_t>(end - text_bytes.begin());
            if (length > kLongestName) {
                error = "a symbol's name is longer than " + std::to_string(kLongestName) + " bytes";
                return false;
            }
            name_bytes += length;
            if (name_bytes > kMostNameBytes) {
                error = "the symbols' names take more than " + std::to_string(kMostNameBytes) +
                        " bytes";
                return false;
            }
            if (image.symbols.size() + image.source_files.size() == kMostSymbols) {
                error = "more than " + std::to_string(kMostSymbols) + " symbols";
                return false;
            }
            std::string text(text_bytes.begin(), end);
            if (type == kSymbolFile) {
                image.source_files.push_back(std::move(text));
                continue;
            }
            if (text.empty() || text[0] == '$') {
                continue;  // ARM mapping symbols ($t, $d) mark code and data, they name nothing
            }
            std::uint32_t value = in.u32(symbol + 4);
            const SymbolKind kind = type == kSymbolFunction ? SymbolKind::Function
                                    : type == kSymbolObject ? SymbolKind::Object
                                                            : SymbolKind::Other;
            if (kind == SymbolKind::Function) {
                value &= ~1u;  // the Thumb bit is no part of the address
            }
            image.symbols.push_back(Symbol{std::move(text), value, in.u32(symbol + 8), kind});
        }
    }
    return true;
}

// The allocated sections with their names; an image without section headers has none listed.
bool read_sections(const Reader& in, ElfImage& image, std::string& error) {
    const std::uint32_t table = in.u32(32);
    const std::uint16_t entry_size = in.u16(46);
    const std::uint16_t count = in.u16(48);
    const std::uint16_t names_index = in.u16(50);
    if (count == 0) {
        return true;
    }
    // read_symbols has checked that the table lies inside the file. Without a table of section
    // names (index 0, or an index out of range) the sections go unnamed.
    std::uint32_t names = 0;
    std::uint32_t names_size = 0;
    if (names_index != 0 && names_index < count) {
        const std::size_t names_at = table + static_cast<std::size_t>(names_index) * entry_size;
        names = in.u32(names_at + 16);
        names_size = in.u32(names_at + 20);
        if (!in.holds(names, names_size)) {
            error = "the section names lie outside the file";
            return false;
        }
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t at = table + static_cast<std::size_t>(i) * entry_size;
        if ((in.u32(at + 8) & kSectionAllocated) == 0) {
            continue;
        }
        std::string name;
        for (std::uint64_t c = in.u32(at);
             c < names_size && name.size() < kLongestName && in.u8(names + c) != 0; ++c) {
            name.push_back(static_cast<char>(in.u8(names + c)));
        }
        image.sections.push_back(Section{std::move(name), in.u32(at + 12), in.u32(at + 20),
                                         in.u32(at + 4) != kSectionNoBits});
    }
    return true;
}

}  // namespace

std::optional<ElfImage> parse_elf(std::span<const std::uint8_t> file, std::string& error) {
    const Reader in(file);
    if (!in.holds(0, kHeaderSize) || in.u8(0) != 0x7F || in.u8(1) != 'E' || in.u8(2) != 'L' ||
        in.u8(3) != 'F') {
        error = "not an ELF file";
        return std::nullopt;
    }
    if (in.u8(4) != kClass32 || in.u8(5) != kLittleEndian) {
        error = "not a 32-bit little-endian ELF file";
        return std::nullopt;
    }
    if (in.u16(16) != kTypeExecutable || in.u16(18) != kMachineArm) {
        error = "not an ARM executable";
        return std::nullopt;
    }
    ElfImage image;
    image.entry = in.u32(24);
    if (!read_segments(in, image, error) || !read_symbols(in, image, error) ||
        !read_sections(in, image, error)) {
        return std::nullopt;
    }
    return image;
}

std::optional<ElfImage> load_elf(const std::string& path, std::string& error) {
    const auto file = read_image_file(path, error);
    if (!file) {
        return std::nullopt;
    }
    auto image = parse_elf(*file, error);
    if (!image) {
        error = path + ": " + error;
    }
    return image;
}

}  // namespace elf
