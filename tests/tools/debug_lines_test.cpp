// The line table reader against facts it did not make: hand-assembled line programs of DWARF 3
// and 5 (each opcode's effect worked out from the standard), the real image's table as binutils'
// readelf decodes it, and damaged units refused with a line instead of a crash or a read past
// the section.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/shell_output.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/debug_lines/line_table.hpp"
#include "tools/lib/elf/mapping_symbols.hpp"
#include "tools/lib/elf/section_contents.hpp"

namespace debug_lines_test {

using Bytes = std::vector<std::uint8_t>;

// A unit: its length in front of `body` (32-bit DWARF).
Bytes unit(const Bytes& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    Bytes out{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
              static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

void append_text(Bytes& to, const std::string& text) {
    to.insert(to.end(), text.begin(), text.end());
    to.push_back(0);
}

// Minimum instruction length 2, line base -5, line range 14, opcode base 13: gcc's choice for
// Thumb code.
const Bytes kParameters = {2, 1, 0xFB, 14, 13, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1};

// The program both units run, in file numbers `first` and `second`:
//   set_address 0x1000; set_file first; advance_line 9; copy     -> 0x1000 line 10
//   special 47 (address +2 operations = 4 bytes, line +1)         -> 0x1004 line 11
//   set_file second; negate_stmt; advance_pc 3 (6 bytes); advance_line -8; copy
//                                                                 -> 0x100A line 3, not a stmt
//   const_add_pc (17 operations = 34 bytes); fixed_advance_pc 2; end_sequence -> 0x102E
Bytes program(std::uint8_t first, std::uint8_t second) {
    return {0x00,   5,    0x02, 0x00, 0x10, 0x00, 0x00, 0x04, first, 0x03, 9, 0x01, 47, 0x04,
            second, 0x06, 0x02, 3,    0x03, 0x78, 0x01, 0x08, 0x09,  2,    0, 0x00, 1,  0x01};
}

Bytes header_and_program(std::uint16_t version, const Bytes& tables, const Bytes& code) {
    Bytes after_length;
    append(after_length, kParameters);
    if (version >= 4) {
        after_length.insert(after_length.begin() + 1, 1);  // maximum operations per instruction
    }
    append(after_length, tables);
    Bytes body{static_cast<std::uint8_t>(version), 0};
    if (version >= 5) {
        append(body, {4, 0});  // address size, segment selector size
    }
    const auto header_length = static_cast<std::uint32_t>(after_length.size());
    append(body, {static_cast<std::uint8_t>(header_length), 0, 0, 0});
    append(body, after_length);
    append(body, code);
    return unit(body);
}

// DWARF 3: directories and files as strings; files counted from 1, directory 0 the compilation's.
Bytes dwarf3_unit() {
    Bytes tables;
    append_text(tables, "/src/lib");
    tables.push_back(0);
    append_text(tables, "/src/a.cpp");
    append(tables, {0, 0, 0});
    append_text(tables, "b.hpp");
    append(tables, {1, 0, 0});
    tables.push_back(0);
    return header_and_program(3, tables, program(1, 2));
}

// DWARF 5: directories as offsets into .debug_line_str, files as inline strings with a directory
// index, both counted from 0, directory 0 the compilation's.
const Bytes kLineStrings = {'/', 's', 'r', 'c', 0, 'l', 'i', 'b', 0};
Bytes dwarf5_unit() {
    Bytes tables{1, 1, 0x1F, 2, 0, 0, 0, 0, 5, 0, 0, 0};  // path as line_strp; "/src", "lib"
    append(tables, {2, 1, 0x08, 2, 0x0B, 2});  // path as string, directory as data1; 2 files
    append_text(tables, "a.cpp");
    tables.push_back(0);
    append_text(tables, "b.hpp");
    tables.push_back(1);
    return header_and_program(5, tables, program(0, 1));
}

using Row = std::tuple<std::uint32_t, std::string, std::uint32_t, bool, bool>;

std::vector<Row> rows_of(const debug_lines::LineTable& table) {
    std::vector<Row> rows(table.rows.size());
    std::transform(table.rows.begin(), table.rows.end(), rows.begin(),
                   [&table](const debug_lines::LineRow& row) {
                       return Row{row.address, row.end_sequence ? "" : table.files.at(row.file),
                                  row.end_sequence ? 0 : row.line, row.is_stmt, row.end_sequence};
                   });
    return rows;
}

TEST(LineTable, DecodesHandAssembledProgramsOfDwarf3And5) {
    const std::vector<Row> expected = {{0x1000, "/src/a.cpp", 10, true, false},
                                       {0x1004, "/src/a.cpp", 11, true, false},
                                       {0x100A, "/src/lib/b.hpp", 3, false, false},
                                       {0x102E, "", 0, false, true}};
    const struct {
        const char* name;
        Bytes line;
    } cases[] = {{"DWARF 3", dwarf3_unit()}, {"DWARF 5", dwarf5_unit()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto table = debug_lines::decode_line_table({c.line, kLineStrings, {}}, error);
        ASSERT_TRUE(table) << error;
        EXPECT_EQ(rows_of(*table), expected);
    }
    // Two units naming the same file share its entry.
    Bytes both = dwarf3_unit();
    append(both, dwarf5_unit());
    std::string error;
    const auto table = debug_lines::decode_line_table({both, kLineStrings, {}}, error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->files, (std::vector<std::string>{"/src/a.cpp", "/src/lib/b.hpp"}));
    EXPECT_EQ(table->rows.size(), 8u);
}

TEST(LineTable, RefusesDamagedUnitsWithoutReadingPastThem) {
    const Bytes good = dwarf5_unit();
    // Every cut of the unit short of its end: its length then runs past the section.
    for (std::size_t length = 1; length < good.size(); ++length) {
        SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        std::string error;
        EXPECT_FALSE(debug_lines::decode_line_table({cut, kLineStrings, {}}, error));
        EXPECT_FALSE(error.empty());
    }
    const auto damaged = [&good](std::size_t at, std::uint8_t value) {
        Bytes bytes = good;
        bytes.at(at) = value;
        return bytes;
    };
    const struct {
        const char* name;
        Bytes line;
        const char* says;
    } cases[] = {
        {"version 6", damaged(4, 6), "DWARF version 6"},
        {"version 1", damaged(4, 1), "DWARF version 1"},
        {"header longer than the unit", damaged(8, 0xF0), "header runs past"},
        {"line range 0", damaged(16, 0), "line range"},
        {"a form no file table uses", damaged(32, 0x7F), "form 127"},
        {"an extended opcode past the end", damaged(good.size() - 2, 40), "extended opcode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(debug_lines::decode_line_table({c.line, kLineStrings, {}}, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // An address past the chip's 32 bits: set_address with an 8-byte operand, then a row.
    const Bytes wide =
        header_and_program(5, {1, 1, 0x1F, 1, 0, 0, 0, 0, 1, 1, 0x08, 1, 'a', 0},
                           {0x00, 9, 0x02, 0, 0, 0, 0, 1, 0, 0, 0, 0x01, 0x00, 1, 0x01});
    std::string error;
    EXPECT_FALSE(debug_lines::decode_line_table({wide, kLineStrings, {}}, error));
    EXPECT_NE(error.find("past 32 bits"), std::string::npos) << error;
}

// readelf's decoded rows: file (its base name), line ("-" ends a sequence), address, then the
// view number and "x" for a statement where there are any.
std::vector<Row> readelf_rows(const std::string& text) {
    std::vector<Row> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) {
            words.push_back(word);
        }
        if (words.size() < 3 || !words[2].starts_with("0x")) {
            continue;
        }
        const bool end = words[1] == "-";
        rows.emplace_back(static_cast<std::uint32_t>(std::stoul(words[2], nullptr, 16)),
                          end ? "" : words[0], end ? 0 : std::stoul(words[1]),
                          !end && words.back() == "x", end);
    }
    return rows;
}

TEST(LineTable, GivesTheRowsReadelfDecodesFromTheImage) {
    ASSERT_TRUE(emu_test::target_image_loaded());
    const std::string image = emu_test::target_image();
    const auto decoded =
        test_support::shell_output("readelf --debug-dump=decodedline '" + image + "'");
    ASSERT_TRUE(decoded) << "readelf (binutils) did not run";
    std::string error;
    const auto file = elf::read_image_file(image, error);
    ASSERT_TRUE(file) << error;
    const auto table = debug_lines::line_table_of_elf(*file, error);
    ASSERT_TRUE(table) << error;

    std::vector<Row> ours;
    for (Row row : rows_of(*table)) {
        auto& name = std::get<1>(row);
        name = std::filesystem::path(name).filename().string();
        if (std::get<4>(row)) {
            std::get<3>(row) = false;
        }
        ours.push_back(row);
    }
    // The vector table at address 0 holds no code: readelf lists the rows of the functions the
    // linker discarded there (their addresses resolved to 0), which the reader leaves out.
    const auto& symbols = emu_test::loaded_target_image().elf->symbols;
    const auto vectors = std::find_if(symbols.begin(), symbols.end(), [](const elf::Symbol& s) {
        return s.name == "g_pfnVectors";
    });
    ASSERT_NE(vectors, symbols.end());
    std::vector<Row> theirs = readelf_rows(*decoded);
    std::erase_if(theirs, [&](const Row& row) { return std::get<0>(row) < vectors->size; });
    EXPECT_TRUE(std::none_of(ours.begin(), ours.end(), [&](const Row& row) {
        return std::get<0>(row) < vectors->size;
    })) << "rows inside the vector table";
    ASSERT_GT(theirs.size(), 1000u) << "readelf's output was not understood";
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours.size(), theirs.size());
    std::vector<Row> differing;
    std::set_symmetric_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                                  std::back_inserter(differing));
    for (std::size_t i = 0; i < std::min<std::size_t>(differing.size(), 5); ++i) {
        const auto& [address, name, line, stmt, end] = differing[i];
        ADD_FAILURE() << "a row only one reader gives: 0x" << std::hex << address << std::dec << ' '
                      << name << ':' << line << (stmt ? " stmt" : "") << (end ? " end" : "");
    }
}

TEST(LineTable, AnImageWithoutDebugInformationSaysSo) {
    ASSERT_TRUE(emu_test::target_image_loaded());
    const std::filesystem::path stripped =
        std::filesystem::path(::testing::TempDir()) / "debug_lines_stripped.elf";
    ASSERT_TRUE(test_support::shell_output("arm-none-eabi-objcopy --strip-debug '" +
                                           emu_test::target_image() + "' '" + stripped.string() +
                                           "'"));
    std::string error;
    const auto file = elf::read_image_file(stripped.string(), error);
    ASSERT_TRUE(file) << error;
    EXPECT_FALSE(debug_lines::line_table_of_elf(*file, error));
    EXPECT_NE(error.find("no line table"), std::string::npos) << error;
    std::filesystem::remove(stripped);
}

}  // namespace debug_lines_test

namespace mapping_symbols_test {

// The image's vector table at address 0 is data ($d); the functions are code ($t), the constants
// the compiler places after a function data again, as readelf lists the symbols.
TEST(MappingSymbols, TellTheImagesDataFromItsCode) {
    ASSERT_TRUE(emu_test::target_image_loaded());
    std::string error;
    const auto file = elf::read_image_file(emu_test::target_image(), error);
    ASSERT_TRUE(file) << error;
    const auto mapping = elf::mapping_symbols(*file, error);
    ASSERT_TRUE(mapping) << error;
    const auto listed = test_support::shell_output("readelf -sW '" + emu_test::target_image() +
                                                   "' | awk '$8 ~ /^\\$[adt]/ { print $2, $8 }'");
    ASSERT_TRUE(listed);
    std::istringstream lines(*listed);
    std::size_t count = 0;
    for (std::string address, name; lines >> address >> name; ++count) {
        const auto at = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)) & ~1u;
        // Where several symbols share an address the last in address order decides; only
        // addresses with one symbol are compared.
        if (std::count_if(mapping->begin(), mapping->end(),
                          [at](const elf::MappingSymbol& s) { return s.address == at; }) == 1) {
            EXPECT_EQ(elf::in_data(*mapping, at), name[1] == 'd') << name << " at " << address;
        }
    }
    EXPECT_EQ(mapping->size(), count);
    EXPECT_TRUE(elf::in_data(*mapping, 0)) << "the vector table";
    const auto& symbols = emu_test::loaded_target_image().elf->symbols;
    const auto main = std::find_if(symbols.begin(), symbols.end(),
                                   [](const elf::Symbol& s) { return s.name == "main"; });
    ASSERT_NE(main, symbols.end());
    EXPECT_FALSE(elf::in_data(*mapping, main->address));
}

}  // namespace mapping_symbols_test
