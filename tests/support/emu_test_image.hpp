// Tiny firmware images for the emulator's tests, written instruction by instruction: a vector table
// at flash address 0 (initial stack pointer 0x200017A0, every handler a parking loop), code from
// 0x100, and an ELF file around them with one loadable segment and a symbol per named routine. The
// Thumb encodings are those of the ARMv7-M architecture manual; each emitter says its assembly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace emu_test {

inline constexpr std::uint32_t kStackTop = 0x200017A0;    // the firmware's initial stack pointer
inline constexpr std::uint32_t kStackLimit = 0x200015A0;  // 512 bytes below it
inline constexpr unsigned kTestVectorCount = 48;          // positions 0..47: inputs 0..31
inline constexpr std::uint32_t kCodeBase = 0x100;

// Registers by number.
enum Reg : std::uint16_t { r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, sp, lr, pc };

class TestImage {
  public:
    // Lays out the vector table and, at kCodeBase, the parking loop "park" that every handler
    // position holds until set_vector changes it.
    TestImage() : bytes_(kCodeBase, 0) {
        word_at(0, kStackTop);
        park_ = here();
        name("park");
        b_self();
        for (unsigned position = 1; position < kTestVectorCount; ++position) {
            set_vector(position, park_);
        }
    }

    std::uint32_t here() const { return static_cast<std::uint32_t>(bytes_.size()); }
    std::uint32_t park() const { return park_; }

    // A function symbol at the current address.
    std::uint32_t name(std::string symbol) {
        symbols_.emplace_back(std::move(symbol), here());
        return here();
    }
    void set_vector(unsigned position, std::uint32_t handler) {
        word_at(4 * position, handler | 1u);
    }
    void word_at(std::uint32_t address, std::uint32_t value) {
        for (unsigned i = 0; i < 4; ++i) {
            bytes_[address + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }

    void half(std::uint16_t h) {
        bytes_.push_back(static_cast<std::uint8_t>(h));
        bytes_.push_back(static_cast<std::uint8_t>(h >> 8));
    }
    void wide(std::uint16_t first, std::uint16_t second) {
        half(first);
        half(second);
    }

    // movw rd, #lo16 ; movt rd, #hi16
    void mov32(Reg rd, std::uint32_t value) {
        move_wide(0xF240, rd, static_cast<std::uint16_t>(value));
        move_wide(0xF2C0, rd, static_cast<std::uint16_t>(value >> 16));
    }
    void movs(Reg rd, std::uint8_t imm) {
        half(static_cast<std::uint16_t>(0x2000 | rd << 8 | imm));
    }
    void adds(Reg rd, std::uint8_t imm) {
        half(static_cast<std::uint16_t>(0x3000 | rd << 8 | imm));
    }
    // str rt, [rn, #offset] and ldr rt, [rn, #offset] (offset a multiple of 4 up to 124)
    void str(Reg rt, Reg rn, unsigned offset = 0) { load_store(0x6000, rt, rn, offset / 4); }
    void ldr(Reg rt, Reg rn, unsigned offset = 0) { load_store(0x6800, rt, rn, offset / 4); }
    // ldrb rt, [rn, #offset]
    void ldrb(Reg rt, Reg rn, unsigned offset = 0) { load_store(0x7800, rt, rn, offset); }
    // mov rd, rm (any registers, sp and lr included)
    void mov(Reg rd, Reg rm) {
        half(static_cast<std::uint16_t>(0x4600 | (rd & 8) << 4 | rm << 3 | (rd & 7)));
    }
    void bx(Reg rm) { half(static_cast<std::uint16_t>(0x4700 | rm << 3)); }
    void push_lr() { half(0xB500); }   // push {lr}
    void sub_sp_4() { half(0xB081); }  // sub sp, #4
    void add_sp_4() { half(0xB001); }  // add sp, #4
    void cpsid_i() { half(0xB672); }
    void cpsie_i() { half(0xB662); }
    void udf() { half(0xDE00); }  // udf #0
    void svc() { half(0xDF00); }  // svc #0
    void nop() { half(0xBF00); }
    void b_self() { half(0xE7FE); }  // b .
    void vmov_s0_from(Reg rt) { wide(0xEE00, static_cast<std::uint16_t>(0x0A10 | rt << 12)); }
    void vmov_from_s0(Reg rt) { wide(0xEE10, static_cast<std::uint16_t>(0x0A10 | rt << 12)); }
    // b target (within +-2 KB)
    void b(std::uint32_t target) {
        const std::int32_t offset = static_cast<std::int32_t>(target - (here() + 4));
        half(static_cast<std::uint16_t>(0xE000 | ((offset >> 1) & 0x7FF)));
    }
    // bl target
    void bl(std::uint32_t target) {
        const std::int32_t offset = static_cast<std::int32_t>(target - (here() + 4));
        const unsigned s = offset < 0 ? 1 : 0;
        const unsigned i1 = (offset >> 23) & 1;
        const unsigned i2 = (offset >> 22) & 1;
        const unsigned j1 = (i1 ^ 1u) ^ s;
        const unsigned j2 = (i2 ^ 1u) ^ s;
        wide(static_cast<std::uint16_t>(0xF000 | s << 10 | ((offset >> 12) & 0x3FF)),
             static_cast<std::uint16_t>(0xD000 | j1 << 13 | j2 << 11 | ((offset >> 1) & 0x7FF)));
    }

    // The image as a 32-bit little-endian ARM executable: one loadable segment at address 0 (its
    // load address `load_address`, so tests can tell it from the run address), a symbol table with
    // every named routine as a Thumb function (bit 0 set, as the toolchain writes them) and a $t
    // mapping symbol.
    std::vector<std::uint8_t> elf(std::uint32_t load_address = 0) const {
        std::vector<std::uint8_t> strings{0};
        std::vector<std::uint8_t> symtab(16, 0);  // symbol 0 is the null symbol
        auto add_symbol = [&](const std::string& text, std::uint32_t value, std::uint32_t size,
                              std::uint8_t type) {
            const auto name_offset = static_cast<std::uint32_t>(strings.size());
            strings.insert(strings.end(), text.begin(), text.end());
            strings.push_back(0);
            append32(symtab, name_offset);
            append32(symtab, value);
            append32(symtab, size);
            symtab.push_back(static_cast<std::uint8_t>(0x10 | type));  // global
            symtab.push_back(0);
            append16(symtab, 1);  // section 1
        };
        add_symbol("$t", kCodeBase, 0, 0);
        for (std::size_t i = 0; i < symbols_.size(); ++i) {
            const std::uint32_t end = i + 1 < symbols_.size() ? symbols_[i + 1].second : here();
            add_symbol(symbols_[i].first, symbols_[i].second | 1u, end - symbols_[i].second, 2);
        }

        constexpr std::uint32_t kHeader = 52;
        constexpr std::uint32_t kProgramHeader = 32;
        const std::uint32_t content = kHeader + kProgramHeader;
        const auto symtab_at = static_cast<std::uint32_t>(content + bytes_.size());
        const auto strings_at = static_cast<std::uint32_t>(symtab_at + symtab.size());
        const auto sections_at = static_cast<std::uint32_t>(strings_at + strings.size());

        std::vector<std::uint8_t> file = {0x7F, 'E', 'L', 'F', 1, 1, 1, 0};
        file.resize(16, 0);
        append16(file, 2);   // executable
        append16(file, 40);  // ARM
        append32(file, 1);
        append32(file, 0x101);  // entry
        append32(file, kHeader);
        append32(file, sections_at);
        append32(file, 0x05000400);  // EABI 5, hard float
        append16(file, kHeader);
        append16(file, kProgramHeader);
        append16(file, 1);
        append16(file, 40);
        append16(file, 3);
        append16(file, 0);
        for (std::uint32_t v :
             {1u, content, 0u, load_address, static_cast<std::uint32_t>(bytes_.size()),
              static_cast<std::uint32_t>(bytes_.size()), 5u, 4u}) {
            append32(file, v);  // PT_LOAD: offset, address, load address, sizes, r-x, alignment
        }
        file.insert(file.end(), bytes_.begin(), bytes_.end());
        file.insert(file.end(), symtab.begin(), symtab.end());
        file.insert(file.end(), strings.begin(), strings.end());
        file.resize(file.size() + 40, 0);  // section 0: none
        for (std::uint32_t v : {0u, 2u, 0u, 0u, symtab_at,
                                static_cast<std::uint32_t>(symtab.size()), 2u, 1u, 4u, 16u}) {
            append32(file, v);  // .symtab, names in section 2
        }
        for (std::uint32_t v : {0u, 3u, 0u, 0u, strings_at,
                                static_cast<std::uint32_t>(strings.size()), 0u, 0u, 1u, 0u}) {
            append32(file, v);  // .strtab
        }
        return file;
    }

    // Writes the ELF file into the test's temporary folder and returns its path.
    std::string write(const std::string& file_name) const {
        const auto path = std::filesystem::path(::testing::TempDir()) / file_name;
        const auto file = elf();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        return path.string();
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    static void append16(std::vector<std::uint8_t>& to, std::uint32_t v) {
        to.push_back(static_cast<std::uint8_t>(v));
        to.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void append32(std::vector<std::uint8_t>& to, std::uint32_t v) {
        append16(to, v);
        append16(to, v >> 16);
    }

  private:
    void move_wide(std::uint16_t opcode, Reg rd, std::uint16_t imm) {
        wide(static_cast<std::uint16_t>(opcode | (imm >> 11 & 1) << 10 | imm >> 12),
             static_cast<std::uint16_t>((imm >> 8 & 7) << 12 | rd << 8 | (imm & 0xFF)));
    }
    void load_store(std::uint16_t opcode, Reg rt, Reg rn, unsigned imm5) {
        half(static_cast<std::uint16_t>(opcode | imm5 << 6 | rn << 3 | rt));
    }

    std::vector<std::uint8_t> bytes_;
    std::vector<std::pair<std::string, std::uint32_t>> symbols_;
    std::uint32_t park_ = 0;
};

}  // namespace emu_test
