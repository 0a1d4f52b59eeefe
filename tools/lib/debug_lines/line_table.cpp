#include "tools/lib/debug_lines/line_table.hpp"

#include <filesystem>
#include <map>
#include <string_view>

#include "tools/lib/debug_lines/byte_cursor.hpp"
#include "tools/lib/elf/section_contents.hpp"

namespace debug_lines {

namespace {

// Standard opcodes (DWARF 5, 6.2.5.2) and extended ones (6.2.5.3).
enum StandardOpcode : std::uint8_t {
    kCopy = 1,
    kAdvancePc = 2,
    kAdvanceLine = 3,
    kSetFile = 4,
    kSetColumn = 5,
    kNegateStmt = 6,
    kSetBasicBlock = 7,
    kConstAddPc = 8,
    kFixedAdvancePc = 9,
    kSetPrologueEnd = 10,
    kSetEpilogueBegin = 11,
    kSetIsa = 12,
};
enum ExtendedOpcode : std::uint8_t {
    kEndSequence = 1,
    kSetAddress = 2,
    kDefineFile = 3,
    kSetDiscriminator = 4,
};

// Entry formats of DWARF 5's directory and file tables (6.2.4.1) and the forms they use (7.5.6).
constexpr std::uint64_t kContentPath = 1;
constexpr std::uint64_t kContentDirectoryIndex = 2;
enum Form : std::uint64_t {
    kFormBlock2 = 0x03,
    kFormBlock4 = 0x04,
    kFormData2 = 0x05,
    kFormData4 = 0x06,
    kFormData8 = 0x07,
    kFormString = 0x08,
    kFormBlock = 0x09,
    kFormBlock1 = 0x0a,
    kFormData1 = 0x0b,
    kFormStrp = 0x0e,
    kFormUdata = 0x0f,
    kFormData16 = 0x1e,
    kFormLineStrp = 0x1f,
};

// A unit's files as paths, in the unit's own numbering.
struct UnitFiles {
    std::vector<std::string> directories;
    std::vector<std::string> names;  // full paths
};

class UnitReader {
  public:
    UnitReader(const LineSections& sections, LineTable& table, std::string& error)
        : sections_(sections), table_(table), error_(error) {}

    // Reads the unit at the cursor and leaves the cursor after it.
    bool read(ByteCursor& section);

  private:
    bool read_header(ByteCursor& in);
    bool read_v5_entries(ByteCursor& in, std::vector<std::string>& out, bool files);
    bool read_form(ByteCursor& in, std::uint64_t form, std::string* text, std::uint64_t* number);
    std::string full_path(std::string_view name, std::uint64_t directory) const;
    std::uint32_t global_file(std::uint64_t unit_file);
    bool run_program(ByteCursor& in);
    bool fail(const std::string& why) {
        error_ = "line table unit at offset " + std::to_string(unit_offset_) + ": " + why;
        return false;
    }

    const LineSections& sections_;
    LineTable& table_;
    std::string& error_;
    std::size_t unit_offset_ = 0;
    unsigned offset_size_ = 4;
    unsigned version_ = 0;
    unsigned address_size_ = 4;
    std::uint8_t min_instruction_length_ = 1;
    bool default_is_stmt_ = true;
    std::int8_t line_base_ = 0;
    std::uint8_t line_range_ = 1;
    std::uint8_t opcode_base_ = 1;
    std::vector<std::uint8_t> opcode_lengths_;
    UnitFiles files_;
    std::map<std::uint64_t, std::uint32_t> global_files_;  // unit file number -> table's
};

std::string_view string_at(std::span<const std::uint8_t> section, std::uint64_t offset) {
    if (offset >= section.size()) {
        return {};
    }
    ByteCursor in(section, static_cast<std::size_t>(offset));
    const std::string_view text = in.string();
    return in.failed() ? std::string_view{} : text;
}

bool UnitReader::read(ByteCursor& section) {
    unit_offset_ = section.position();
    std::uint64_t length = section.fixed(4);
    offset_size_ = 4;
    if (length == 0xFFFFFFFFu) {
        offset_size_ = 8;
        length = section.fixed(8);
    }
    if (section.failed() || length > section.left()) {
        return fail("its length runs past the end of .debug_line");
    }
    const std::size_t end = section.position() + static_cast<std::size_t>(length);
    ByteCursor unit(sections_.line.first(end), section.position());
    section.skip(length);
    if (!read_header(unit)) {
        return false;
    }
    return run_program(unit);
}

bool UnitReader::read_header(ByteCursor& in) {
    version_ = static_cast<unsigned>(in.fixed(2));
    if (in.failed() || version_ < 2 || version_ > 5) {
        return fail("DWARF version " + std::to_string(version_) + " is not one of 2 to 5");
    }
    if (version_ >= 5) {
        address_size_ = in.u8();
        in.u8();  // segment selector size
    }
    const std::uint64_t header_length = in.fixed(offset_size_);
    if (in.failed() || header_length > in.left()) {
        return fail("its header runs past the unit");
    }
    const std::size_t program_start = in.position() + static_cast<std::size_t>(header_length);
    min_instruction_length_ = in.u8();
    if (version_ >= 4 && in.u8() != 1) {
        return fail("more than one operation per instruction (VLIW) is not read");
    }
    default_is_stmt_ = in.u8() != 0;
    line_base_ = static_cast<std::int8_t>(in.u8());
    line_range_ = in.u8();
    opcode_base_ = in.u8();
    if (in.failed() || line_range_ == 0 || opcode_base_ == 0) {
        return fail("its header has a line range or opcode base of 0");
    }
    opcode_lengths_.assign(opcode_base_, 0);
    for (unsigned op = 1; op < opcode_base_; ++op) {
        opcode_lengths_[op] = in.u8();
    }
    if (version_ >= 5) {
        if (!read_v5_entries(in, files_.directories, false) ||
            !read_v5_entries(in, files_.names, true)) {
            return false;
        }
    } else {
        files_.directories.assign(1, "");  // directory 0: the compilation's own, not listed
        for (std::string_view directory = in.string(); !in.failed() && !directory.empty();
             directory = in.string()) {
            files_.directories.emplace_back(directory);
        }
        files_.names.assign(1, "");  // files count from 1 before DWARF 5
        for (std::string_view name = in.string(); !in.failed() && !name.empty();
             name = in.string()) {
            const std::uint64_t directory = in.uleb();
            in.uleb();  // modification time
            in.uleb();  // length
            files_.names.push_back(full_path(name, directory));
        }
    }
    if (in.failed() || in.position() > program_start) {
        return fail("its header runs past its stated length");
    }
    in.skip(program_start - in.position());
    return true;
}

bool UnitReader::read_v5_entries(ByteCursor& in, std::vector<std::string>& out, bool files) {
    const std::uint8_t format_count = in.u8();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> format(format_count);
    for (auto& [content, form] : format) {
        content = in.uleb();
        form = in.uleb();
    }
    const std::uint64_t count = in.uleb();
    if (in.failed() || count > in.left()) {  // every entry takes at least a byte
        return fail("its directory or file table runs past the unit");
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string path;
        std::uint64_t directory = 0;
        for (const auto& [content, form] : format) {
            std::string text;
            std::uint64_t number = 0;
            if (!read_form(in, form, &text, &number)) {
                return false;
            }
            if (content == kContentPath) {
                path = std::move(text);
            } else if (content == kContentDirectoryIndex) {
                directory = number;
            }
        }
        out.push_back(files ? full_path(path, directory) : path);
    }
    return !in.failed() || fail("its directory or file table runs past the unit");
}

bool UnitReader::read_form(ByteCursor& in, std::uint64_t form, std::string* text,
                           std::uint64_t* number) {
    switch (form) {
        case kFormString:
            *text = in.string();
            break;
        case kFormLineStrp:
            *text = string_at(sections_.line_str, in.fixed(offset_size_));
            break;
        case kFormStrp:
            *text = string_at(sections_.str, in.fixed(offset_size_));
            break;
        case kFormUdata:
            *number = in.uleb();
            break;
        case kFormData1:
            *number = in.fixed(1);
            break;
        case kFormData2:
            *number = in.fixed(2);
            break;
        case kFormData4:
            *number = in.fixed(4);
            break;
        case kFormData8:
            *number = in.fixed(8);
            break;
        case kFormData16:
            in.skip(16);
            break;
        case kFormBlock1:
            in.skip(in.fixed(1));
            break;
        case kFormBlock2:
            in.skip(in.fixed(2));
            break;
        case kFormBlock4:
            in.skip(in.fixed(4));
            break;
        case kFormBlock:
            in.skip(in.uleb());
            break;
        default:
            return fail("its file table uses form " + std::to_string(form) + ", which is not read");
    }
    return true;
}

std::string UnitReader::full_path(std::string_view name, std::uint64_t directory) const {
    std::filesystem::path path(name);
    if (path.is_relative() && directory < files_.directories.size()) {
        std::filesystem::path base(files_.directories[directory]);
        // DWARF 5 lists the compilation's directory first; a relative directory lies under it.
        if (base.is_relative() && !files_.directories.empty() && directory != 0) {
            base = std::filesystem::path(files_.directories[0]) / base;
        }
        path = base / path;
    }
    return path.lexically_normal().string();
}

std::uint32_t UnitReader::global_file(std::uint64_t unit_file) {
    const auto known = global_files_.find(unit_file);
    if (known != global_files_.end()) {
        return known->second;
    }
    const std::string name = unit_file < files_.names.size()
                                 ? files_.names[unit_file]
                                 : "<file " + std::to_string(unit_file) + ">";
    std::uint32_t index = 0;
    while (index < table_.files.size() && table_.files[index] != name) {
        ++index;
    }
    if (index == table_.files.size()) {
        table_.files.push_back(name);
    }
    global_files_.emplace(unit_file, index);
    return index;
}

// The state machine of DWARF 5, 6.2.2, with one operation per instruction.
bool UnitReader::run_program(ByteCursor& in) {
    struct State {
        std::uint64_t address = 0;
        std::uint64_t file = 1;
        std::uint64_t line = 1;  // wraps as the unsigned register it is, never overflows
        bool is_stmt = true;
    };
    const auto fresh = [this] {
        State state;
        state.is_stmt = default_is_stmt_;
        return state;
    };
    State state = fresh();
    std::size_t sequence_start = table_.rows.size();
    bool past_32_bits = false;  // the chip's addresses have 32
    const auto emit = [&](bool end_sequence) {
        if (state.address > 0xFFFFFFFFu) {
            past_32_bits = true;
            return;
        }
        table_.rows.push_back(
            LineRow{static_cast<std::uint32_t>(state.address), global_file(state.file),
                    static_cast<std::uint32_t>(state.line), state.is_stmt, end_sequence});
    };
    const auto advance = [&](std::uint64_t operations) {
        state.address += operations * min_instruction_length_;
    };
    while (!in.at_end() && !in.failed()) {
        if (past_32_bits) {
            return fail("a row's address runs past 32 bits");
        }
        const std::uint8_t opcode = in.u8();
        if (opcode >= opcode_base_) {
            const unsigned adjusted = opcode - opcode_base_;
            advance(adjusted / line_range_);
            state.line +=
                static_cast<std::uint64_t>(line_base_ + static_cast<int>(adjusted % line_range_));
            emit(false);
            continue;
        }
        switch (opcode) {
            case 0: {
                const std::uint64_t length = in.uleb();
                if (in.failed() || length == 0 || length > in.left()) {
                    return fail("an extended opcode runs past the unit");
                }
                const std::size_t next = in.position() + static_cast<std::size_t>(length);
                const std::uint8_t extended = in.u8();
                if (extended == kEndSequence) {
                    emit(true);
                    state = fresh();
                    // The linker resolves the addresses of functions it discarded to 0, where the
                    // chip's vector table lies: such a sequence describes no code of the image
                    // (readelf and GDB pass over it too).
                    if (table_.rows.size() > sequence_start &&
                        table_.rows[sequence_start].address == 0) {
                        table_.rows.resize(sequence_start);
                    }
                    sequence_start = table_.rows.size();
                } else if (extended == kSetAddress) {
                    state.address = in.fixed(static_cast<unsigned>(
                        length - 1 < 8 ? length - 1 : 8));  // the operand's size is the length's
                }
                // kDefineFile, kSetDiscriminator and vendor opcodes change no row of this table.
                in.skip(next - in.position());
                break;
            }
            case kCopy:
                emit(false);
                break;
            case kAdvancePc:
                advance(in.uleb());
                break;
            case kAdvanceLine:
                state.line += static_cast<std::uint64_t>(in.sleb());
                break;
            case kSetFile:
                state.file = in.uleb();
                break;
            case kNegateStmt:
                state.is_stmt = !state.is_stmt;
                break;
            case kConstAddPc:
                advance((255u - opcode_base_) / line_range_);
                break;
            case kFixedAdvancePc:
                state.address += in.fixed(2);
                break;
            case kSetBasicBlock:
            case kSetPrologueEnd:
            case kSetEpilogueBegin:
                break;
            case kSetColumn:
            case kSetIsa:
            default:
                // Any standard opcode whose operands the header counts (those of later versions
                // too): its ULEB128 operands are passed over.
                for (unsigned i = 0; i < opcode_lengths_[opcode]; ++i) {
                    in.uleb();
                }
                break;
        }
    }
    if (past_32_bits) {
        return fail("a row's address runs past 32 bits");
    }
    return !in.failed() || fail("its line program runs past the unit");
}

}  // namespace

std::optional<LineTable> decode_line_table(const LineSections& sections, std::string& error) {
    LineTable table;
    ByteCursor section(sections.line);
    while (!section.at_end()) {
        UnitReader unit(sections, table, error);
        if (!unit.read(section)) {
            return std::nullopt;
        }
    }
    return table;
}

std::optional<LineTable> line_table_of_elf(std::span<const std::uint8_t> file, std::string& error) {
    LineSections sections;
    for (const auto& [name, span] :
         {std::pair<const char*, std::span<const std::uint8_t>*>{".debug_line", &sections.line},
          {".debug_line_str", &sections.line_str},
          {".debug_str", &sections.str}}) {
        const auto contents = elf::section_contents(file, name, error);
        if (!contents) {
            return std::nullopt;
        }
        *span = *contents;
    }
    if (sections.line.empty()) {
        error = "the image carries no line table (.debug_line): build it with debug information";
        return std::nullopt;
    }
    return decode_line_table(sections, error);
}

}  // namespace debug_lines
