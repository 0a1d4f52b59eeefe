// Two firmware images built broken on purpose, next to the real image, run
// through `opterm-emu run`: each must stop with exit status 3 and a report that names the fault,
// the function that caused it and the address involved; not hang, not end quietly with a wrong
// picture. (Each image's main returns, and the reset entry parks, if its fault went unnoticed: the
// run would then reach its deadline with status 0.)
//
// - broken-null-write.elf: the normal start-up, then a word stored through a null pointer. Address
// 0
//   is the vector table in flash, which a store cannot change.
// - broken-recursion.elf: a function with a 64-byte buffer calls itself 1000 deep; the 512-byte
//   stack (0x200015A0 .. 0x200017A0) holds only a few of its frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/support/emu_test_image.hpp"
#include "tests/support/target_image.hpp"
#include "tools/opterm-emu/commands.hpp"

namespace {

using emu_test::kStackLimit;

// The rest of the report line that starts with `label` ("pc", "address", ...), "" when none does.
std::string report_field(const std::string& report, const std::string& label) {
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        const std::string start = "  " + label + " ";
        if (line.starts_with(start)) {
            return line.substr(line.find_first_not_of(' ', start.size()));
        }
    }
    return {};
}

// The value at the start of a report field ("0x0000026c  name"); fails the test when there is none.
std::uint32_t field_value(const std::string& field) {
    std::uint32_t value = 0;
    EXPECT_TRUE(field.starts_with("0x") && field.size() >= 10) << "no address in '" << field << "'";
    if (field.starts_with("0x") && field.size() >= 10) {
        value = static_cast<std::uint32_t>(std::stoul(field.substr(2, 8), nullptr, 16));
    }
    return value;
}

struct BrokenImageCase {
    const char* name;
    const char* image;    // file next to the real image
    const char* seconds;  // the run's deadline: well after the fault, so a missed fault cannot hang
    const char* title;    // the report's first line names the kind
    const char* function;  // the symbol of the faulting instruction
    // The address involved lies in [lowest, highest].
    std::uint32_t lowest;
    std::uint32_t highest;
    // What else the run must show.
    std::function<void(const std::string& report, const std::string& summary)> also;
};
// Cases print by name in test reports.
void PrintTo(const BrokenImageCase& c, std::ostream* os) {
    *os << c.name;
}

// One frame of the recursing function: its 64-byte buffer and the return address, 8-byte aligned.
constexpr std::uint32_t kRecursionFrameBytes = 64 + 8;

const BrokenImageCase kCases[] = {
    // The start-up takes about 17.8 s of simulated time, most of it in its busy waits.
    {"NullWriteAfterTheStartUp", "broken-null-write.elf", "20", "write to flash",
     "store_through_null_pointer()", 0, 0,
     [](const std::string& report, const std::string& summary) {
         EXPECT_NE(report.find("a store to 0x00000000"), std::string::npos) << report;
         EXPECT_NE(report_field(report, "lr").find("main"), std::string::npos)
             << "called from main\n"
             << report;
         // The display came up before the store: the start-up sequence's 35 register writes, then
         // two screen clears of two registers each (the main layer's start address).
         EXPECT_NE(summary.find(" 39 controller register writes,"), std::string::npos) << summary;
         EXPECT_NE(summary.find(" 0 protocol violations;"), std::string::npos) << summary;
     }},
    // The stack overflows within the first few thousand instructions.
    {"RecursionPastTheStack", "broken-recursion.elf", "0.1", "stack overflow",
     "recurse_with_buffer(", kStackLimit - kRecursionFrameBytes, kStackLimit - 1,
     [](const std::string& report, const std::string& summary) {
         EXPECT_NE(report.find("below the stack's lowest address 0x200015a0"), std::string::npos)
             << report;
         // The return address lies in the function itself: it called itself.
         EXPECT_NE(report_field(report, "lr").find("recurse_with_buffer("), std::string::npos)
             << report;
         EXPECT_NE(report_field(report, "address").find("SRAM below the stack"), std::string::npos)
             << report;
         EXPECT_NE(summary.find("stack high-water mark 512 of 512 bytes"), std::string::npos)
             << summary;
     }},
};

class BrokenTargetImage : public ::testing::TestWithParam<BrokenImageCase> {};

TEST_P(BrokenTargetImage, StopsWithAReportNamingTheFaultTheFunctionAndTheAddress) {
    const std::string target = emu_test::target_image();
    ASSERT_TRUE(emu_test::target_image_present(target)) << "the broken images are built next to it";
    const BrokenImageCase& c = GetParam();
    const std::filesystem::path image = std::filesystem::path(target).parent_path() / c.image;
    ASSERT_TRUE(std::filesystem::exists(image))
        << image << " is missing: the target build makes it next to opterm.elf";
    const std::string png =
        (std::filesystem::path(::testing::TempDir()) / (std::string(c.name) + ".png")).string();

    std::ostringstream out;
    std::ostringstream err;
    const int status = opterm_emu::run_main(
        {"run", image.string(), "--seconds", c.seconds, "--png", png}, out, err);

    const std::string report = err.str();
    EXPECT_EQ(status, 3) << report;
    EXPECT_EQ(report.rfind(std::string("opterm-emu: fault: ") + c.title + "\n", 0), 0u) << report;
    const std::string pc = report_field(report, "pc");
    EXPECT_NE(pc.find(std::string("  ") + c.function), std::string::npos)
        << "the faulting instruction lies in " << c.function << "\n"
        << report;
    const std::uint32_t address = field_value(report_field(report, "address"));
    EXPECT_GE(address, c.lowest) << report;
    EXPECT_LE(address, c.highest) << report;
    // The panel and the summary are still written after a fault.
    EXPECT_EQ(out.str().rfind("simulated ", 0), 0u) << out.str();
    EXPECT_TRUE(std::filesystem::exists(png));
    // The summary says what stopped the run: the fault, not a parked processor.
    EXPECT_NE(out.str().find(std::string("\nthe run stopped at a fault: ") + c.title + "\n"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find("parked"), std::string::npos) << out.str();
    c.also(report, out.str());
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenTargetImage, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
