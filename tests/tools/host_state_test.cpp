// The host-built firmware's part of a state: every firmware variable that holds an address is in
// the table that keeps it relative to the program (read from the firmware's own sources, as the
// compiler sees the declarations), a null pointer comes back null, and a pointer outside the
// program makes the save refuse with one line, the section unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/display/text.hpp"
#include "firmware/startup/startup.hpp"
#include "tools/opterm-sim/firmware_pointers.hpp"
#include "tools/opterm-sim/host_state.hpp"

// The first byte of the section of the firmware's variables (firmware/base/firmware_ram.hpp).
extern "C" char __start_firmware_ram[];

namespace {
namespace host_state_test {

namespace fs = std::filesystem;

struct Declaration {
    std::string file;
    std::string text;  // from after FIRMWARE_RAM to the ';', comments and initialiser removed
};

// Every FIRMWARE_RAM declaration of the firmware's sources.
std::vector<Declaration> firmware_ram_declarations() {
    std::vector<Declaration> found;
    const fs::path root = fs::path(OPTERM_SOURCE_DIR) / "firmware";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) {
            continue;
        }
        std::ifstream in(entry.path());
        std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        source = std::regex_replace(source, std::regex(R"(//[^\n]*)"), "");
        source = std::regex_replace(source, std::regex(R"(/\*[\s\S]*?\*/)"), "");
        source = std::regex_replace(source, std::regex(R"(#[^\n]*)"), "");
        for (std::size_t at = source.find("FIRMWARE_RAM"); at != std::string::npos;
             at = source.find("FIRMWARE_RAM", at + 1)) {
            const std::size_t from = at + std::string("FIRMWARE_RAM").size();
            std::string text = source.substr(from, source.find(';', from) - from);
            text.resize(std::min(text.size(), text.find('=')));
            found.push_back({entry.path().string(), text});
        }
    }
    return found;
}

// The variable a declaration names, and whether it holds an address (a `*` or `&` in its
// declarator, an array of pointers or a pointer to a function included).
struct Variable {
    std::string name;
    bool pointer;
};
Variable variable_of(const std::string& text) {
    const bool pointer = text.find_first_of("*&") != std::string::npos;
    std::smatch match;
    // A pointer to a function: the name inside (*name)(...), not the parameters after it.
    if (std::regex_search(text, match, std::regex(R"(\(\s*\*\s*([A-Za-z_][A-Za-z_0-9]*))"))) {
        return {match[1].str(), pointer};
    }
    const std::string without_bounds = std::regex_replace(text, std::regex(R"(\[[^\]]*\])"), "");
    if (std::regex_search(without_bounds, match, std::regex(R"(([A-Za-z_][A-Za-z_0-9]*)\s*$)"))) {
        return {match[1].str(), pointer};
    }
    return {"", pointer};
}

TEST(FirmwarePointers, EveryFirmwareVariableThatHoldsAnAddressIsInTheTable) {
    const std::vector<Declaration> declarations = firmware_ram_declarations();
    ASSERT_FALSE(declarations.empty()) << "the scan found no firmware variable";
    std::set<std::string> pointers;
    for (const Declaration& d : declarations) {
        SCOPED_TRACE(d.file + ":" + d.text);
        EXPECT_EQ(d.text.find(','), std::string::npos)
            << "one variable per FIRMWARE_RAM declaration, so that the scan sees each";
        const Variable v = variable_of(d.text);
        EXPECT_FALSE(v.name.empty());
        if (v.pointer) {
            pointers.insert(v.name);
        }
    }
    std::set<std::string> table;
    for (const opterm_sim::FirmwarePointer& p : opterm_sim::kFirmwarePointers) {
        table.insert(std::string(p.name));
    }
    EXPECT_EQ(table, pointers);
    EXPECT_TRUE(pointers.contains("string")) << "the string writer's text";
}

TEST(FirmwarePointers, TheScanTellsPointersFromValues) {
    struct Case {
        const char* declaration;
        const char* name;
        bool pointer;
    };
    const Case cases[] = {
        {" const unsigned char* string", "string", true},
        {" std::uint32_t start_x", "start_x", false},
        {" unsigned char temp_char[5]", "temp_char", false},
        {" const char* names[kCount]", "names", true},
        {" void (*handler)(std::uint32_t value)", "handler", true},
        {" volatile std::uint16_t j ", "j", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        const Variable v = variable_of(c.declaration);
        EXPECT_EQ(v.name, c.name);
        EXPECT_EQ(v.pointer, c.pointer);
    }
}

class HostFirmwarePart : public ::testing::Test {
  protected:
    void SetUp() override { zero_firmware_ram(); }
    void TearDown() override { zero_firmware_ram(); }
};

TEST_F(HostFirmwarePart, ANullPointerAndATextOfTheProgramComeBack) {
    static constexpr unsigned char kText[] = "Mix 1";  // read-only data of this program
    for (const unsigned char* held : {static_cast<const unsigned char*>(nullptr), kText}) {
        string = held;
        opterm_sim::HostFirmwareState firmware(true);
        std::vector<std::uint8_t> part;
        ASSERT_EQ(firmware.save(part), "");
        string = reinterpret_cast<const unsigned char*>("another text");
        ASSERT_TRUE(firmware.load(part));
        EXPECT_EQ(string, held);
    }
}

TEST_F(HostFirmwarePart, APointerOutsideTheProgramRefusesTheSave) {
    const std::vector<unsigned char> heap = {'h', 'i', 0};
    string = heap.data();
    opterm_sim::HostFirmwareState firmware(true);
    std::vector<std::uint8_t> part;
    const std::string refused = firmware.save(part);
    std::ostringstream address;
    address << std::hex << reinterpret_cast<std::uintptr_t>(heap.data());
    EXPECT_TRUE(refused.starts_with("the firmware variable 'string' holds 0x" + address.str() +
                                    ", outside the module that holds the firmware ("))
        << refused;
    EXPECT_EQ(refused.find('\n'), std::string::npos);
    EXPECT_TRUE(part.empty());
    EXPECT_EQ(string, heap.data()) << "the firmware's variables are left as they were";
}

TEST_F(HostFirmwarePart, APartOfAnotherShapeIsRefusedAndChangesNothing) {
    string = reinterpret_cast<const unsigned char*>("kept");
    const unsigned char* const before = string;
    opterm_sim::HostFirmwareState firmware(true);
    std::vector<std::uint8_t> part;
    ASSERT_EQ(firmware.save(part), "");
    std::vector<std::uint8_t> shorter(part.begin(), part.end() - 1);
    EXPECT_FALSE(firmware.load(shorter));
    std::vector<std::uint8_t> far_pointer = part;
    // The pointer's slot made to name an offset far beyond the program.
    const auto slot = reinterpret_cast<std::uintptr_t>(opterm_sim::kFirmwarePointers[0].slot);
    const std::size_t offset = slot - reinterpret_cast<std::uintptr_t>(__start_firmware_ram);
    // The part: the reset flag (1 byte), the section's length (8 bytes), then its bytes.
    for (std::size_t i = 0; i < 8; ++i) {
        far_pointer[1 + 8 + offset + i] = i == 7 ? 0x40 : 0;
    }
    EXPECT_FALSE(firmware.load(far_pointer));
    EXPECT_EQ(string, before);
}

}  // namespace host_state_test
}  // namespace
