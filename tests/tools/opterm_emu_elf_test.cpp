// The emulator's ELF loader and symbol table: loadable content lands at its load address, Thumb
// functions lose their Thumb bit, mapping symbols are dropped, damaged files are refused with a
// reason, and addresses are named as people read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/emu_test_image.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/elf/symbol_table.hpp"

namespace {

using namespace emu_test;

TEST(ElfLoader, PlacesTheSegmentAtItsLoadAddressAndKeepsTheNamedFunctions) {
    TestImage image;
    image.set_vector(1, image.name("entry"));
    image.nop();
    image.b_self();
    std::string error;
    const auto elf = elf::parse_elf(image.elf(0x00001000), error);
    ASSERT_TRUE(elf) << error;

    EXPECT_EQ(elf->entry, 0x101u);
    ASSERT_EQ(elf->segments.size(), 1u);
    EXPECT_EQ(elf->segments[0].address, 0x1000u) << "the load address, not the run address 0";
    EXPECT_EQ(elf->segments[0].bytes, image.bytes());

    ASSERT_EQ(elf->symbols.size(), 2u) << "$t is a mapping symbol, not a name";
    EXPECT_EQ(elf->symbols[0].name, "park");
    EXPECT_EQ(elf->symbols[0].address, kCodeBase) << "no Thumb bit";
    EXPECT_EQ(elf->symbols[0].size, 2u);
    EXPECT_EQ(elf->symbols[0].kind, elf::SymbolKind::Function);
    EXPECT_EQ(elf->symbols[1].name, "entry");
    EXPECT_EQ(elf->symbols[1].address, kCodeBase + 2);
    EXPECT_EQ(elf->symbols[1].size, 4u);
}

struct Damage {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    const char* reason;  // cppcheck-suppress unusedStructMember
};
// Cases print by name in test reports.
void PrintTo(const Damage& c, std::ostream* os) {
    *os << c.name;
}

void put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
    for (unsigned i = 0; i < 4; ++i) {
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Offsets into the file TestImage writes: ELF header, then the one program header at 52.
constexpr std::size_t kSegmentOffsetField = 52 + 4;
constexpr std::size_t kSegmentFileSizeField = 52 + 16;
constexpr std::size_t kSegmentMemorySizeField = 52 + 20;

const Damage kDamages[] = {
    {"Truncated", [](auto& f) { f.resize(20); }, "not an ELF file"},
    {"WrongMagic", [](auto& f) { f[1] = 'X'; }, "not an ELF file"},
    {"SixtyFourBit", [](auto& f) { f[4] = 2; }, "not a 32-bit little-endian ELF file"},
    {"BigEndian", [](auto& f) { f[5] = 2; }, "not a 32-bit little-endian ELF file"},
    {"NotArm", [](auto& f) { f[18] = 3; }, "not an ARM executable"},
    {"SegmentPastTheFileEnd",
     [](auto& f) { put32(f, kSegmentOffsetField, static_cast<std::uint32_t>(f.size())); },
     "lies outside the file"},
    {"MoreFileBytesThanMemory", [](auto& f) { put32(f, kSegmentMemorySizeField, 4); },
     "more bytes in the file than in memory"},
    {"NoLoadableContent", [](auto& f) { put32(f, kSegmentFileSizeField, 0); },
     "no loadable content"},
};

class DamagedElf : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedElf, IsRefusedWithItsReason) {
    auto file = TestImage().elf();
    GetParam().apply(file);
    std::string error;
    EXPECT_FALSE(elf::parse_elf(file, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedElf, ::testing::ValuesIn(kDamages),
                         [](const auto& test) { return std::string(test.param.name); });

// Limits far beyond any image for this chip keep a crafted file from taking the process's memory:
// each is refused in one line before anything large is held.
TEST(ElfLoader, RefusesNamesAndFilesPastItsLimits) {
    const struct {
        const char* name;
        std::function<std::vector<std::uint8_t>()> file;
        const char* reason;
    } cases[] = {
        {"a name without its end",
         [] {
             auto file = TestImage().elf();
             // The file ends with the section headers, .strtab's last: its size field is the
             // header's sixth word. One byte less leaves the last name without its NUL.
             const std::size_t size_field = file.size() - 40 + 20;
             const std::uint32_t size = file[size_field] | file[size_field + 1] << 8 |
                                        file[size_field + 2] << 16 |
                                        static_cast<std::uint32_t>(file[size_field + 3]) << 24;
             put32(file, size_field, size - 1);
             return file;
         },
         "a symbol's name runs past the end of the symbol names"},
        {"a name of 5000 bytes",
         [] {
             TestImage image;
             image.name(std::string(5000, 'n'));
             image.nop();
             return image.elf();
         },
         "a symbol's name is longer than 4096 bytes"},
        {"names of 9 MB in all",
         [] {
             TestImage image;
             for (int i = 0; i < 2400; ++i) {
                 image.name(std::to_string(i) + std::string(4000, 'n'));
                 image.nop();
             }
             return image.elf();
         },
         "the symbols' names take more than 8388608 bytes"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(elf::parse_elf(c.file(), error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
}

TEST(ElfLoader, RefusesAFileFarLargerThanAnImageBeforeReadingIt) {
    const auto path =
        std::filesystem::path(::testing::TempDir()) / (std::to_string(::getpid()) + "-sparse.elf");
    {
        std::ofstream(path, std::ios::binary) << "\x7F"
                                                 "ELF";
    }
    std::filesystem::resize_file(path, 2ull << 30);  // sparse: no disk space taken
    std::string error;
    EXPECT_FALSE(elf::load_elf(path.string(), error));
    EXPECT_EQ(error,
              path.string() +
                  ": 2147483648 bytes, far more than an image for this chip (67108864 at most)");
    std::filesystem::remove(path);
}

TEST(SymbolTable, LeavesANameMadeToBlowUpTheDemanglerAsWritten) {
    // Forty back-references (S_): a real name has a handful; each doubles what the demangler
    // may be asked to write.
    std::string crafted = "_Z1fI";
    for (int i = 0; i < 40; ++i) {
        crafted += "S_";
    }
    crafted += "Ev";
    EXPECT_EQ(elf::SymbolTable::demangle(crafted), crafted);
    EXPECT_EQ(elf::SymbolTable::demangle("_Z17background_colourv"), "background_colour()");
    EXPECT_EQ(elf::SymbolTable::demangle(std::string(2000, 'x')), std::string(2000, 'x'));
}

TEST(ElfLoader, SaysWhichFileItCannotOpen) {
    std::string error;
    EXPECT_FALSE(elf::load_elf("/nonexistent/opterm.elf", error));
    EXPECT_NE(error.find("cannot open /nonexistent/opterm.elf"), std::string::npos) << error;
}

const elf::SymbolTable kSymbols({
    {"_Z17background_colourv", 0x4CC, 0x6C, elf::SymbolKind::Function},
    {"main", 0x3DE, 0xC, elf::SymbolKind::Function},
    {"rtc_sec", 0x200017A0, 1, elf::SymbolKind::Object},
    {"__stack_limit__", 0x200015A0, 0, elf::SymbolKind::Other},
});

TEST(SymbolTable, NamesTheFunctionOrVariableThatHoldsAnAddress) {
    const struct {
        std::uint32_t address;
        const char* name;
    } cases[] = {
        {0x4CC, "background_colour()"},
        {0x4D2, "background_colour()+0x6"},
        {0x537, "background_colour()+0x6b"},
        {0x538, ""},
        {0x3DE, "main"},
        {0x200017A0, "rtc_sec"},
        {0x200015A0, "__stack_limit__"},
        {0x200015A4, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kSymbols.describe(c.address), c.name) << std::hex << c.address;
    }
}

TEST(SymbolTable, FindsAFunctionByTheNamesPeopleType) {
    for (const char* name :
         {"background_colour", "background_colour()", "_Z17background_colourv"}) {
        EXPECT_EQ(kSymbols.address_of(name), std::optional<std::uint32_t>(0x4CC)) << name;
    }
    EXPECT_EQ(kSymbols.address_of("background"), std::nullopt);
}

// The image CI builds for the chip: its vector table sits at flash address 0, stack pointer first.
using TargetImage = TargetImageTest;

TEST_F(TargetImage, HoldsTheStackPointerAndResetEntryAtAddressZero) {
    const elf::ElfImage& elf = image();
    const elf::SymbolTable symbols(elf.symbols);
    const auto first = std::find_if(elf.segments.begin(), elf.segments.end(),
                                    [](const elf::Segment& s) { return s.address == 0; });
    ASSERT_NE(first, elf.segments.end()) << "no content at flash address 0";
    ASSERT_GE(first->bytes.size(), 8u);
    auto word = [&](std::size_t at) {
        return std::uint32_t{first->bytes[at]} | std::uint32_t{first->bytes[at + 1]} << 8 |
               std::uint32_t{first->bytes[at + 2]} << 16 |
               std::uint32_t{first->bytes[at + 3]} << 24;
    };
    EXPECT_EQ(word(0), 0x200017A0u);
    EXPECT_EQ(symbols.address_of("g_pfnVectors"), std::optional<std::uint32_t>(0));
    EXPECT_EQ(word(4) & 1u, 1u) << "a Thumb entry";
    EXPECT_EQ(symbols.address_of("ResetISR"), std::optional<std::uint32_t>(word(4) & ~1u));
    EXPECT_TRUE(symbols.address_of("main"));
}

}  // namespace
