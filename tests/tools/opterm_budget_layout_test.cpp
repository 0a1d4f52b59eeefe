// opterm-budget's checks of the image's layout against the firmware image the host build makes: the
// vector table at flash address 0 with the initial stack pointer 0x200017A0, ResetISR, NmiSR,
// FaultISR, ISR_UART0, ISR_Timer0 and ISR_Timer1 at positions 1, 2, 3, 21, 35 and 37 (Thumb bit
// set), IntDefaultHandler at the unused positions, 0 at the reserved ones, and an empty .data.
// Copies of the image with one word, symbol or section changed must fail with a line that names
// what is wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/target_image.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/opterm-budget/budget_command.hpp"
#include "tools/opterm-budget/call_graph_folder.hpp"
#include "tools/opterm-budget/image_layout.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kStackTop = 0x200017A0;

std::vector<std::string> all_failures(const std::vector<opterm_budget::LayoutCheck>& checks) {
    std::vector<std::string> failures;
    for (const opterm_budget::LayoutCheck& check : checks) {
        failures.insert(failures.end(), check.failures.begin(), check.failures.end());
    }
    return failures;
}

std::uint32_t read_word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

void write_word(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (unsigned i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Gives every symbol of that name another address.
void move_symbol(elf::ElfImage& image, const std::string& name, std::uint32_t address) {
    for (elf::Symbol& symbol : image.symbols) {
        if (symbol.name == name) {
            symbol.address = address;
        }
    }
}

class ImageLayout : public emu_test::TargetImageTest {
  protected:
    void SetUp() override {
        TargetImageTest::SetUp();
        path_ = image_path();
        image_ = image();
    }

    // The segment that holds flash address 0, where the vector table sits.
    elf::Segment& vector_segment(elf::ElfImage& image) const {
        for (elf::Segment& segment : image.segments) {
            if (segment.address == 0 && segment.bytes.size() >= 4 * 155) {
                return segment;
            }
        }
        ADD_FAILURE() << "no segment at flash address 0";
        return image.segments.front();
    }

    std::uint32_t function_entry(const char* name) const {
        for (const elf::Symbol& symbol : image_.symbols) {
            // cppcheck-suppress useStlAlgorithm ; the loop returns the match or reports its absence
            if (symbol.name == name && symbol.kind == elf::SymbolKind::Function) {
                return symbol.address | 1u;
            }
        }
        ADD_FAILURE() << "no function " << name;
        return 0;
    }

    fs::path path_;
    elf::ElfImage image_;
};

TEST_F(ImageLayout, TheImagePassesEveryCheck) {
    EXPECT_EQ(all_failures(opterm_budget::check_image_layout(image_)), std::vector<std::string>{});
    // The facts the checks hold the image to, read here straight from its bytes and symbols.
    elf::ElfImage image = image_;
    const std::vector<std::uint8_t>& table = vector_segment(image).bytes;
    EXPECT_EQ(read_word(table, 0), kStackTop);
    const struct {
        unsigned position;
        const char* handler;
    } handlers[] = {{1, "ResetISR"},   {2, "NmiSR"},       {3, "FaultISR"},
                    {21, "ISR_UART0"}, {35, "ISR_Timer0"}, {37, "ISR_Timer1"}};
    for (const auto& h : handlers) {
        EXPECT_EQ(read_word(table, 4 * h.position), function_entry(h.handler)) << h.handler;
        EXPECT_EQ(read_word(table, 4 * h.position) & 1u, 1u) << h.handler << ": Thumb bit";
    }
}

TEST_F(ImageLayout, ACopyWithOneThingWrongFailsWithALineNamingIt) {
    const std::uint32_t default_handler = function_entry("IntDefaultHandler");
    const std::uint32_t timer0 = function_entry("ISR_Timer0");
    const struct {
        const char* name;
        std::function<void(elf::ElfImage&)> change;
        const char* failure;  // a part of the one failure line
    } cases[] = {
        {"vector 0 another stack pointer",
         [this](elf::ElfImage& image) { write_word(vector_segment(image).bytes, 0, 0x20001000); },
         "vector 0 holds 0x20001000"},
        {"UART0's vector the default handler",
         [&](elf::ElfImage& image) {
             write_word(vector_segment(image).bytes, 4 * 21, default_handler);
         },
         "vector 21"},
        {"Timer 0's handler without the Thumb bit",
         [&](elf::ElfImage& image) {
             write_word(vector_segment(image).bytes, 4 * 35, timer0 & ~1u);
         },
         "vector 35"},
        {"reset vector 0",
         [this](elf::ElfImage& image) { write_word(vector_segment(image).bytes, 4, 0); },
         "ResetISR"},
        {"an unused position 0",
         [this](elf::ElfImage& image) { write_word(vector_segment(image).bytes, 4 * 4, 0); },
         "vector 4"},
        {"a reserved position with a handler",
         [&](elf::ElfImage& image) {
             write_word(vector_segment(image).bytes, 4 * 7, default_handler);
         },
         "reserved vector 7"},
        {"the stack top elsewhere",
         [](elf::ElfImage& image) { move_symbol(image, "__stack_top__", 0x20002000); },
         "__stack_top__"},
        {"the vector table elsewhere",
         [](elf::ElfImage& image) { move_symbol(image, "g_pfnVectors", 0x100); }, "g_pfnVectors"},
        {"initialised variables",
         [](elf::ElfImage& image) {
             for (elf::Section& section : image.sections) {
                 if (section.name == ".data") {
                     section.size = 8;
                 }
             }
         },
         ".data"},
    };
    for (const auto& c : cases) {
        elf::ElfImage image = image_;
        c.change(image);
        const std::vector<std::string> failures =
            all_failures(opterm_budget::check_image_layout(image));
        ASSERT_EQ(failures.size(), 1u) << c.name;
        EXPECT_NE(failures.front().find(c.failure), std::string::npos)
            << c.name << ": " << failures.front();
    }
}

// The file offset at which an ELF file holds the bytes loaded at `address`.
std::optional<std::size_t> file_offset(const std::vector<std::uint8_t>& file,
                                       std::uint32_t address) {
    const std::uint32_t headers = read_word(file, 28);
    const unsigned entry_size = file[42] | file[43] << 8;
    const unsigned headers_count = file[44] | file[45] << 8;
    for (unsigned i = 0; i < headers_count; ++i) {
        const std::size_t header = headers + static_cast<std::size_t>(i) * entry_size;
        const std::uint32_t offset = read_word(file, header + 4);
        const std::uint32_t load = read_word(file, header + 12);
        const std::uint32_t size = read_word(file, header + 16);
        if (read_word(file, header) == 1 && address >= load && address - load < size) {
            return offset + (address - load);
        }
    }
    return std::nullopt;
}

TEST_F(ImageLayout, TheProgramFailsOnAnImageFileWithAVectorPatched) {
    std::ifstream in(path_, std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    const auto uart0_vector = file_offset(file, 4 * 21);
    ASSERT_TRUE(uart0_vector);
    write_word(file, *uart0_vector, function_entry("IntDefaultHandler"));
    // Under the image's own name, so that the call-graph files of its objects count for the copy.
    const fs::path folder = fs::path(::testing::TempDir()) / "opterm-uart0-vector-patched";
    fs::create_directories(folder);
    const fs::path copy = folder / path_.filename();
    std::ofstream(copy, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    const std::string call_graphs = opterm_budget::default_call_graph_folder(path_).string();
    for (const fs::path& image : {path_, copy}) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = opterm_budget::budget_main(
            {image.string(), "--static-only", "--call-graphs", call_graphs}, out, err);
        if (image == path_) {
            EXPECT_EQ(status, 0) << err.str();
            EXPECT_NE(out.str().find("0x200017A0"), std::string::npos) << out.str();
            continue;
        }
        EXPECT_EQ(status, 1) << out.str();
        // One failure, one line: the vector, what it holds and the handler it should hold.
        const std::string line = err.str().substr(0, err.str().find('\n') + 1);
        EXPECT_EQ(line, err.str());
        EXPECT_TRUE(line.starts_with("opterm-budget: FAILED vector 21 holds ")) << line;
        EXPECT_NE(line.find("not ISR_UART0"), std::string::npos) << line;
        EXPECT_NE(out.str().find(": FAILED\n"), std::string::npos) << out.str();
    }
    fs::remove_all(folder);
}

}  // namespace
