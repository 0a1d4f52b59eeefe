// Coverage of the image in the emulator: the counts per instruction against the arithmetic of
// hand-made loops (with the busy waits jumped over or executed, the cycle model on or off), the
// conditional branches told by their encodings in the architecture manual, the real image's LCOV
// file the same with and without fast-forward and read by lcov and genhtml, and the option's bad
// inputs refused before anything runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/busy_wait_loops.hpp"
#include "tests/support/command_outcome.hpp"
#include "tests/support/emu_booted_image.hpp"
#include "tests/support/emu_test_image.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/shell_output.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/debug_lines/line_table.hpp"
#include "tools/lib/emulator/instruction_coverage.hpp"
#include "tools/lib/image_coverage/lcov_writer.hpp"
#include "tools/lib/image_coverage/source_lines.hpp"
#include "tools/opterm-emu/commands.hpp"

namespace image_coverage_test {

using namespace emu_test;

TEST(ImageCoverage, ConditionalBranchesAreToldByTheirEncodings) {
    const struct {
        const char* name;
        std::uint16_t first, second;
        bool conditional;
    } cases[] = {
        {"beq (T1)", 0xD0FE, 0, true},
        {"bne (T1)", 0xD1FD, 0, true},
        {"ble (T1)", 0xDD02, 0, true},
        {"bls (T1)", 0xD900, 0, true},
        {"udf (T1's condition 1110)", 0xDE00, 0, false},
        {"svc (T1's condition 1111)", 0xDF00, 0, false},
        {"cbz", 0xB118, 0, true},
        {"cbnz", 0xB9F8, 0, true},
        {"b (T2)", 0xE7FE, 0, false},
        {"bne.w (T3)", 0xF47F, 0xAFFE, true},
        {"bgt.w (T3)", 0xF300, 0x8004, true},
        {"b.w (T4)", 0xF000, 0xB800, false},
        {"bl", 0xF7FF, 0xFFFE, false},
        {"movw (same first bits as T3)", 0xF240, 0x0000, false},
        {"push", 0xB500, 0, false},
        {"cmp", 0x428B, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(image_coverage::is_conditional_branch(c.first, c.second), c.conditional)
            << c.name;
    }
}

// A table made by hand: line 10 holds a loop of `subs ; bne` run three times, line 11 a row of no
// length (code merged into line 12's), line 12 the instruction after the loop and a `beq` never
// reached, line 13 a row at the sequence's end, which holds no instruction; line 20 a function
// never called, its `bne` followed by a constant that reads as `beq` but lies in data ($d).
TEST(ImageCoverage, LinesCountTheirInstructionsAndRowsOfNoLengthTheInstructionAtTheirAddress) {
    debug_lines::LineTable table;
    table.files = {"/src/f.cpp"};
    table.rows = {{0x100, 0, 10, true, false}, {0x104, 0, 11, true, false},
                  {0x104, 0, 12, true, false}, {0x108, 0, 13, true, false},
                  {0x108, 0, 0, false, true},  {0x110, 0, 20, true, false},
                  {0x118, 0, 0, false, true}};
    elf::ElfImage image;
    image.segments.push_back(
        {0x100, {0x01, 0x38, 0xFD, 0xD1, 0x00, 0xBF, 0xFE, 0xD0, 0,    0,    0,    0,
                 0,    0,    0,    0,    0x00, 0xBF, 0xFD, 0xD1, 0x00, 0xD0, 0x00, 0xD0}});
    image.symbols.push_back({"_Z1fv", 0x100, 8, elf::SymbolKind::Function});
    const std::vector<elf::MappingSymbol> mapping = {{0x100, true}, {0x114, false}};
    emulator::InstructionCoverage counts(0x200);
    for (const std::uint32_t pc : {0x100, 0x102, 0x100, 0x102, 0x100, 0x102, 0x104}) {
        counts.arrive(pc);
        counts.executed(pc, 2);
    }
    const auto files = image_coverage::source_lines(table, counts, image, mapping);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].lines,
              (std::map<std::uint32_t, std::uint64_t>{{10, 3}, {11, 1}, {12, 1}, {20, 0}}));
    ASSERT_EQ(files[0].branches.size(), 3u);
    const auto& loop = files[0].branches.at(10).at(0);
    EXPECT_EQ(loop.address, 0x102u);
    EXPECT_EQ(loop.taken, 2u);
    EXPECT_EQ(loop.not_taken, 1u);
    EXPECT_TRUE(loop.reached);
    ASSERT_EQ(files[0].branches.at(12).size(), 1u);
    EXPECT_EQ(files[0].branches.at(12)[0].address, 0x106u);
    EXPECT_FALSE(files[0].branches.at(12)[0].reached);
    ASSERT_EQ(files[0].branches.at(20).size(), 1u) << "a constant taken for a branch";
    EXPECT_EQ(files[0].branches.at(20)[0].address, 0x112u);
    ASSERT_EQ(files[0].functions.size(), 1u);
    EXPECT_EQ(files[0].functions[0].line, 10u);
    EXPECT_EQ(files[0].functions[0].entries, 3u);

    // The tracefile's records as geninfo(1) defines them ("-": a branch never reached).
    std::ostringstream lcov;
    image_coverage::write_lcov(lcov, "opterm-emu call", files);
    EXPECT_EQ(lcov.str(),
              "TN:opterm_emu_call\nSF:/src/f.cpp\nFN:10,_Z1fv\nFNDA:3,_Z1fv\nFNF:1\nFNH:1\n"
              "BRDA:10,0,0,2\nBRDA:10,0,1,1\nBRDA:12,0,0,-\nBRDA:12,0,1,-\n"
              "BRDA:20,0,0,-\nBRDA:20,0,1,-\nBRF:6\nBRH:2\n"
              "DA:10,3\nDA:11,1\nDA:12,1\nDA:20,0\nLF:4\nLH:3\nend_of_record\n");
}

// A crafted table may name any address: rows beyond flash, up to the top of the address space,
// are lines that never ran, and reading them ends.
TEST(ImageCoverage, RowsBeyondFlashUpToTheTopOfTheAddressSpaceCountNothing) {
    debug_lines::LineTable table;
    table.files = {"/src/g.cpp"};
    table.rows = {{0xFFFFFF00, 0, 1, true, false},
                  {0xFFFFFFFF, 0, 2, true, false},
                  {0xFFFFFFFF, 0, 0, false, true}};
    const emulator::InstructionCoverage counts(0x200);
    const auto files = image_coverage::source_lines(table, counts, elf::ElfImage{}, {});
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].lines, (std::map<std::uint32_t, std::uint64_t>{{1, 0}}));
}

// What one instruction of a loop must count after the run.
struct Expected {
    const char* what;
    std::uint32_t address;
    std::uint64_t executed, fell_through, jumped;
};

struct LoopImage {
    TestImage image;
    std::vector<Expected> expected;
};

// `subs r0, #1 ; bne` from r0 = 1000: 1000 passes, the branch taken 999 times.
LoopImage count_down() {
    LoopImage loop;
    TestImage& image = loop.image;
    const CountDownLoop routine = emit_count_down(image);
    image.set_vector(1, image.name("thread"));
    image.mov32(r0, 1000);
    const std::uint32_t call = image.here();
    image.bl(routine.head);
    loop.expected = {{"the call", call, 1, 0, 1},
                     {"subs", routine.head, 1000, 1000, 0},
                     {"bne", routine.branch, 1000, 1, 999},
                     {"bx lr", routine.back, 1, 0, 1}};
    image.b_self();
    return loop;
}

// A halfword counted up from 0 in RAM to a limit of 300 (the display's pacing loop): 301 passes
// through the body, the head's `bls` (a jump over the 2-byte exit, to its own address + 4) taken
// 301 times and falling through once.
LoopImage count_up() {
    LoopImage loop;
    TestImage& image = loop.image;
    image.set_vector(1, image.name("thread"));
    const CountUpLoop wait = emit_count_up(image, 0x20002100, 300);
    const std::uint32_t head = wait.head;
    const std::uint32_t body = wait.body;
    loop.expected = {{"head ldrh", head, 302, 302, 0}, {"cmp", head + 4, 302, 302, 0},
                     {"bls", head + 6, 302, 1, 301},   {"body ldrh", body, 301, 301, 0},
                     {"strh", body + 6, 301, 301, 0},  {"b head", body + 8, 301, 0, 301}};
    return loop;
}

class LoopCounts : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(LoopCounts, AreTheLoopsArithmeticWithTheWaitsJumpedOverOrExecuted) {
    const auto [fast_forward, cycle_model] = GetParam();
    for (LoopImage (*make)() : {&count_down, &count_up}) {
        const LoopImage loop = make();
        Booted booted(loop.image);
        ASSERT_TRUE(booted.emulator);
        emulator::Emulator& e = *booted.emulator;
        std::string error;
        ASSERT_TRUE(e.set_cycle_model(cycle_model, error)) << error;
        e.set_fast_forward(fast_forward);
        ASSERT_TRUE(e.set_coverage(true, error)) << error;
        e.run_until(100'000);
        ASSERT_NE(e.coverage(), nullptr);
        if (fast_forward) {
            EXPECT_GT(e.fast_forwarded_instructions(), 0u) << "the wait was not jumped over";
        }
        for (const Expected& x : loop.expected) {
            SCOPED_TRACE(x.what);
            EXPECT_EQ(e.coverage()->executed_at(x.address), x.executed);
            EXPECT_EQ(e.coverage()->fell_through_at(x.address), x.fell_through);
            EXPECT_EQ(e.coverage()->jumped_at(x.address), x.jumped);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Emulator, LoopCounts,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& param_info) {
                             return std::string(std::get<0>(param_info.param) ? "fast_forward"
                                                                              : "every_pass") +
                                    (std::get<1>(param_info.param) ? "_cycle_model" : "_one_cycle");
                         });

TEST(ImageCoverage, CountsNothingUntilTurnedOnAndKeepsItsCountsWhenTurnedOff) {
    const LoopImage loop = count_down();
    Booted booted(loop.image);
    ASSERT_TRUE(booted.emulator);
    emulator::Emulator& e = *booted.emulator;
    EXPECT_EQ(e.coverage(), nullptr);
    e.run_until(10);
    std::string error;
    ASSERT_TRUE(e.set_coverage(true, error)) << error;
    ASSERT_TRUE(e.set_coverage(false, error)) << error;
    e.run_until(100'000);
    ASSERT_NE(e.coverage(), nullptr);
    for (const Expected& x : loop.expected) {
        EXPECT_EQ(e.coverage()->executed_at(x.address), 0u) << x.what;
    }
}

// The DA lines of an LCOV file: "path:line" -> count.
std::map<std::string, std::uint64_t> line_counts(const std::string& lcov) {
    std::map<std::string, std::uint64_t> counts;
    std::istringstream lines(lcov);
    std::string file;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("SF:")) {
            file = line.substr(3);
        } else if (line.starts_with("DA:")) {
            const auto comma = line.find(',');
            counts[file + ":" + line.substr(3, comma - 3)] = std::stoull(line.substr(comma + 1));
        }
    }
    return counts;
}

class ImageCoverageFile : public TargetImageTest {};

TEST_F(ImageCoverageFile, IsTheSameWithAndWithoutFastForwardAndLcovReadsIt) {
    const test_support::ScratchFolder folder("image_coverage");
    const std::vector<std::string> calls = {"Init_SSI1,", "write_memory_fram", "0x10",
                                            "0xA5,",      "read_memory_fram",  "0x10"};
    std::vector<std::string> files;
    for (const bool fast_forward : {true, false}) {
        const std::string file = (folder / (fast_forward ? "ff.info" : "every.info")).string();
        std::vector<std::string> args = {"call", image_path(), "--coverage", file};
        if (!fast_forward) {
            args.push_back("--no-fast-forward");
        }
        args.insert(args.end(), calls.begin(), calls.end());
        const auto outcome = test_support::run_command(opterm_emu::run_main, args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        files.push_back(test_support::file_text(file));
    }
    EXPECT_EQ(files[0], files[1]) << "jumping over the waits changed the coverage";
    const auto counts = line_counts(files[0]);
    const std::string source = std::string(OPTERM_SOURCE_DIR) + "/firmware/board/";
    const auto executed_in_board = std::count_if(counts.begin(), counts.end(), [&](const auto& c) {
        return c.first.starts_with(source) && c.second > 0;
    });
    EXPECT_GT(executed_in_board, 10) << "the serial memories' code did not count";

    // lcov adds the counts of the runs it merges (-a): a file merged with itself counts double.
    const std::string ff = (folder / "ff.info").string();
    const std::string merged = (folder / "merged.info").string();
    ASSERT_TRUE(test_support::shell_output("lcov --quiet --rc lcov_branch_coverage=1 -a '" + ff +
                                           "' -a '" + ff + "' -o '" + merged + "' 2>&1"))
        << "lcov refused the file";
    const auto doubled = line_counts(test_support::file_text(merged));
    ASSERT_EQ(doubled.size(), counts.size());
    for (const auto& [line, count] : counts) {
        ASSERT_EQ(doubled.at(line), 2 * count) << line;
    }
    ASSERT_TRUE(
        test_support::shell_output("genhtml --quiet --branch-coverage --ignore-errors source -o '" +
                                   (folder / "html").string() + "' '" + merged + "' 2>&1"))
        << "genhtml refused the file";
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "html" / "index.html"));
}

TEST_F(ImageCoverageFile, BadInputsAreRefusedBeforeTheRunAndWriteNothing) {
    const test_support::ScratchFolder folder("image_coverage_bad");
    const std::string stripped = (folder / "stripped.elf").string();
    ASSERT_TRUE(test_support::shell_output("arm-none-eabi-objcopy --strip-debug '" + image_path() +
                                           "' '" + stripped + "'"));
    const std::string info = (folder / "c.info").string();
    const std::string plain = folder.write("plain", "x").string();
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {"no value", {"run", image_path(), "--coverage"}, 2, "--coverage needs a file name"},
        {"an option for a value",
         {"run", image_path(), "--coverage", "--seconds", "1"},
         2,
         "not the option '--seconds'"},
        {"twice",
         {"call", image_path(), "--coverage", info, "--coverage", info, "bcd2bin", "1"},
         2,
         "--coverage is given twice"},
        {"a folder", {"screens", image_path(), "--coverage", folder.path().string()}, 1, "folder"},
        {"under a plain file",
         {"call", image_path(), "--coverage", plain + "/c.info", "bcd2bin", "1"},
         1,
         "not a folder"},
        {"the image itself",
         {"call", image_path(), "--coverage", image_path(), "bcd2bin", "1"},
         2,
         "name the same file"},
        {"another output",
         {"call", image_path(), "--coverage", info, "--png", info, "bcd2bin", "1"},
         2,
         "name the same file"},
        {"an image without a line table",
         {"run", stripped, "--seconds", "1", "--coverage", info},
         2,
         "no line table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = test_support::run_command(opterm_emu::run_main, c.args);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(outcome.out, "") << "the run started";
        EXPECT_FALSE(std::filesystem::exists(info));
    }
    EXPECT_EQ(test_support::file_text(plain), "x");
}

}  // namespace image_coverage_test
