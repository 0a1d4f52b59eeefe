// opterm-budget on images made to break it: copies of the real image with one field changed refuse
// or fail with one line and never crash, a plain copy under another name gets the budget of the
// image it is, and call graphs of no image like it are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"
#include "tools/opterm-budget/budget_command.hpp"

namespace {

namespace fs = std::filesystem;

std::uint32_t get32(const std::vector<std::uint8_t>& file, std::size_t at) {
    return std::uint32_t{file[at]} | std::uint32_t{file[at + 1]} << 8 |
           std::uint32_t{file[at + 2]} << 16 | std::uint32_t{file[at + 3]} << 24;
}
std::uint16_t get16(const std::vector<std::uint8_t>& file, std::size_t at) {
    return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
}
void put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
    for (unsigned i = 0; i < 4; ++i) {
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The file offset of the section header of the symbol table (ELF32: the table at e_shoff, 40-byte
// entries, type 2).
std::size_t symbol_table_header(const std::vector<std::uint8_t>& file) {
    const std::uint32_t table = get32(file, 32);
    for (std::uint16_t i = 0; i < get16(file, 48); ++i) {
        const std::size_t at = table + i * std::size_t{40};
        if (get32(file, at + 4) == 2) {
            return at;
        }
    }
    return 0;
}

// The file offset of the symbol whose name contains `name`.
std::size_t symbol_entry(const std::vector<std::uint8_t>& file, const std::string& name) {
    const std::size_t header = symbol_table_header(file);
    const std::uint32_t symbols = get32(file, header + 16);
    const std::uint32_t size = get32(file, header + 20);
    const std::size_t names = get32(file, get32(file, 32) + get32(file, header + 24) * 40 + 16);
    for (std::size_t at = symbols; at + 16 <= symbols + size; at += 16) {
        const char* text = reinterpret_cast<const char*>(file.data() + names + get32(file, at));
        if (std::string(text).find(name) != std::string::npos) {
            return at;
        }
    }
    return 0;
}

TEST(HostileImage, IsRefusedOrFailsInOneLineAndNeverCrashes) {
    const std::string original = emu_test::target_image();
    ASSERT_TRUE(emu_test::target_image_present(original));
    const auto bytes = test_support::file_bytes(original);
    const fs::path call_graphs = fs::path(original).parent_path().parent_path();
    const struct {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        const char* message;
    } cases[] = {
        // The presentation's table of screens at the top of the address space: reading its
        // entries must not wrap around to the image's first bytes.
        {"screen table at 0xFFFFFFFC",
         [](auto& f) { put32(f, symbol_entry(f, "kScreens") + 4, 0xFFFFFFFC); }, "kScreens"},
        {"symbol table removed (stripped)",
         [](auto& f) { put32(f, symbol_table_header(f) + 4, 0); },
         "has no symbol table (stripped?)"},
        {"no section headers", [](auto& f) { f[48] = 0, f[49] = 0; }, "has no section headers"},
        {"a symbol's name without its end",
         [](auto& f) {
             const std::size_t header = symbol_table_header(f);
             const std::size_t names = get32(f, 32) + get32(f, header + 24) * 40;
             // The names' table ends one byte early: the last name loses its terminating NUL.
             put32(f, names + 20, get32(f, names + 20) - 1);
         },
         "runs past the end of the symbol names"},
    };
    const test_support::ScratchFolder scratch("opterm_budget_hostile");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = bytes;
        ASSERT_NE(symbol_table_header(file), 0u);
        c.change(file);
        const fs::path path = scratch / "hostile.elf";
        test_support::write_file_bytes(path, file);
        const auto outcome = test_support::run_command(
            opterm_budget::budget_main,
            {path.string(), "--static-only", "--call-graphs", call_graphs.string()});
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find("map::at"), std::string::npos) << outcome.err;
    }
}

// A copy of an image is analysed as the image it is, whatever its name, and an image is never
// taken for another of the images built beside it: the objects read are the ones whose sources the
// image names. The firmware's worst path from reset goes through its main loop (main calls
// show_seconds); broken-recursion.elf's main calls the function that calls itself, and its one
// failure beside the unknown bound is that recursion.
TEST(HostileImage, ACopyIsAnalysedAsTheImageItIsWhateverItsName) {
    const std::string original = emu_test::target_image();
    ASSERT_TRUE(emu_test::target_image_present(original));
    const fs::path images = fs::path(original).parent_path();
    const std::string recursion =
        "opterm-budget: FAILED worst-case stack (static): unknown\n"
        "opterm-budget: FAILED worst-case stack: recursion: recurse_with_buffer -> "
        "recurse_with_buffer\n";
    const struct {
        const char* image;
        const char* copy;  // the copy's name, or nullptr for the image where it was built
        int status;
        const char* from_reset;
        std::string err;
    } cases[] = {
        {"opterm.elf", "release-candidate.elf", 0, "ResetISR 8 > main 8 > show_seconds 4 > ", ""},
        {"opterm.elf", "broken-recursion.elf", 0, "ResetISR 8 > main 8 > show_seconds 4 > ", ""},
        {"broken-recursion.elf", nullptr, 1, "ResetISR 8 > main 8 > recurse_with_buffer ",
         recursion},
        {"broken-recursion.elf", "opterm.elf", 1, "ResetISR 8 > main 8 > recurse_with_buffer ",
         recursion},
    };
    const test_support::ScratchFolder scratch("opterm_budget_copy");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " as " + (c.copy != nullptr ? c.copy : "itself"));
        fs::path image = images / c.image;
        if (c.copy != nullptr) {
            fs::copy_file(image, scratch / c.copy, fs::copy_options::overwrite_existing);
            image = scratch / c.copy;
        }
        const auto outcome = test_support::run_command(
            opterm_budget::budget_main,
            {image.string(), "--static-only", "--call-graphs", images.parent_path().string()});
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_NE(outcome.out.find(std::string("from reset:      ") + c.from_reset),
                  std::string::npos)
            << outcome.out;
        EXPECT_EQ(outcome.err, c.err);
    }
}

// Call graphs that cannot be the image's are refused with one line: a folder holding no image made
// of the image's sources, and a build tree whose images cannot be told apart for an image whose
// file symbols are gone (their type cleared), under a name no image of the tree has.
TEST(HostileImage, CallGraphsThatCannotBeTheImagesAreRefused) {
    const std::string original = emu_test::target_image();
    ASSERT_TRUE(emu_test::target_image_present(original));
    const test_support::ScratchFolder scratch("opterm_budget_other_graphs");
    const fs::path other_graphs = scratch / "other";
    fs::create_directories(other_graphs / "CMakeFiles" / "other.elf.dir");
    std::ofstream(other_graphs / "CMakeFiles/other.elf.dir/other_main.cpp.ci")
        << "graph: { title: \"/src/other_main.cpp\"\n"
           "node: { title: \"main\" label: \"int main()\\n/src/other_main.cpp:1:5\\n"
           "8 bytes (static)\" }\n}\n";

    auto bytes = test_support::file_bytes(original);
    const std::size_t header = symbol_table_header(bytes);
    const std::uint32_t symbols = get32(bytes, header + 16);
    for (std::size_t at = symbols; at + 16 <= symbols + get32(bytes, header + 20); at += 16) {
        if ((bytes[at + 12] & 0x0F) == 4) {  // STT_FILE
            bytes[at + 12] &= 0xF0;
        }
    }
    const fs::path no_files = scratch / "release-candidate.elf";
    test_support::write_file_bytes(no_files, bytes);
    const std::string tree = fs::path(original).parent_path().parent_path().string();

    const struct {
        const char* name;
        std::string image;
        std::string call_graphs;
        std::string message;
    } cases[] = {
        {"no image like it", original, other_graphs.string(),
         "none of the images built under " + other_graphs.string() +
             " (other.elf) is made of the sources the image names"},
        {"no file symbols", no_files.string(), tree,
         "the image names no source files (its local symbols are stripped), so its objects under " +
             tree +
             " cannot be told from those of broken-null-write.elf, broken-recursion.elf, "
             "opterm.elf, slow-screen.elf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = test_support::run_command(
            opterm_budget::budget_main, {c.image, "--static-only", "--call-graphs", c.call_graphs});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "opterm-budget: cannot analyse the stack: " + c.message +
                                   ": name its call-graph folder with --call-graphs\n");
    }
}

}  // namespace
