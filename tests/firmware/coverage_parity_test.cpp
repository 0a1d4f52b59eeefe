// The two ways of measuring coverage agree: the same monitor session run by the host build's
// opterm-sim (gcov's counters, read by gcov) and by the real image in opterm-emu (--coverage,
// through the image's line table) marks the same lines of firmware/board/ executed. Lines only one
// build has code for (the host's cycle accounting, code the compiler folded into another line)
// are left out; every line both have must agree. Only the coverage build has the counters; both
// runners run as programs of that build, so that this program links no more than the firmware.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/shell_output.hpp"
#include "tests/support/skip_policy.hpp"
#include "tests/support/target_image.hpp"

// The opterm-emu that runs the image: the coverage build names it (tests/CMakeLists.txt); elsewhere
// the test is skipped.
#ifndef OPTERM_PARITY_EMU
#define OPTERM_PARITY_EMU OPTERM_BIN_DIR "/opterm-emu"
#endif

namespace coverage_parity_test {

namespace fs = std::filesystem;

// "file:line" -> executed, for the files under `folder`.
using LineMarks = std::map<std::string, bool>;

const std::string kBoardCode = std::string(OPTERM_SOURCE_DIR) + "/firmware/board/";

// gcov's text for one object (-t: the annotated sources on standard output): per source a
// "Source:" line, then per line "COUNT:LINE:TEXT", COUNT "-" for no code, "#####" or "=====" for
// code never executed.
void add_gcov_marks(const std::string& text, LineMarks& marks) {
    std::istringstream lines(text);
    std::string source;
    const std::regex row(R"(^\s*([^:]+):\s*(\d+):(.*)$)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) {
            continue;
        }
        const std::string count = m[1];
        if (m[2] == "0") {
            if (m[3].str().starts_with("Source:")) {
                source = fs::path(m[3].str().substr(7)).lexically_normal().string();
            }
            continue;
        }
        if (count == "-" || !source.starts_with(kBoardCode)) {
            continue;
        }
        const bool executed = count.find_first_of("#=") == std::string::npos;
        bool& mark = marks[source + ":" + m[2].str()];
        mark = mark || executed;
    }
}

LineMarks lcov_marks(const std::string& text) {
    LineMarks marks;
    std::istringstream lines(text);
    std::string source;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("SF:")) {
            source = line.substr(3);
        } else if (line.starts_with("DA:") && source.starts_with(kBoardCode)) {
            const auto comma = line.find(',');
            marks[source + ":" + line.substr(3, comma - 3)] = line.substr(comma + 1) != "0";
        }
    }
    return marks;
}

// The line of firmware/board/ that holds `text` first ("file:line"), or "".
std::string line_of(const std::string& text) {
    for (const auto& entry : fs::directory_iterator(kBoardCode)) {
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            if (line.find(text) != std::string::npos) {
                return entry.path().lexically_normal().string() + ":" + std::to_string(number);
            }
        }
    }
    return "";
}

TEST(CoverageParity, AMonitorSessionMarksTheSameBoardLinesOnTheHostAndInTheImage) {
#ifndef OPTERM_COVERAGE_BUILD
    OPTERM_SKIP_BY_CHOICE("needs gcov's counters of the coverage build (scripts/coverage runs it)");
#endif
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    const test_support::ScratchFolder folder("coverage_parity");
    const std::string session = "Init_SSI1, write_memory_fram 0x10 0xA5";

    // The host build: opterm-sim's counters written under the scratch folder (GCOV_PREFIX), beside
    // copies of the notes files gcov reads them with.
    const fs::path counters = folder / "gcov";
    ASSERT_TRUE(test_support::shell_output("GCOV_PREFIX='" + counters.string() + "' '" +
                                           OPTERM_BIN_DIR + "/opterm-sim' call " + session))
        << "opterm-sim call failed";
    LineMarks host;
    for (const auto& entry : fs::recursive_directory_iterator(counters)) {
        const std::string data = entry.path().string();
        if (entry.path().extension() != ".gcda" || data.find("/firmware/") == std::string::npos) {
            continue;
        }
        fs::path notes = fs::path("/") / fs::relative(entry.path(), counters);
        notes.replace_extension(".gcno");
        fs::path copy = entry.path();
        copy.replace_extension(".gcno");
        fs::copy_file(notes, copy, fs::copy_options::overwrite_existing);
        const auto annotated = test_support::shell_output(
            "gcov -t -o '" + entry.path().parent_path().string() + "' '" + data + "' 2>/dev/null");
        ASSERT_TRUE(annotated) << "gcov failed on " << data;
        add_gcov_marks(*annotated, host);
    }

    // The image, the same session.
    const std::string info = (folder / "image.info").string();
    ASSERT_TRUE(test_support::shell_output("'" + std::string(OPTERM_PARITY_EMU) + "' call '" +
                                           emu_test::target_image() + "' --coverage '" + info +
                                           "' " + session))
        << "opterm-emu call failed";
    const LineMarks image = lcov_marks(test_support::file_text(info));

    unsigned both = 0;
    for (const auto& [line, executed] : image) {
        const auto found = host.find(line);
        if (found == host.end()) {
            continue;  // code in the image only
        }
        ++both;
        EXPECT_EQ(found->second, executed)
            << line << ": executed " << (found->second ? "on the host" : "in the image") << " only";
    }
    // Facts of the session that neither measurement made: the operation called ran, the one not
    // called did not.
    const std::string called = line_of("void write_memory_fram(");
    const std::string not_called = line_of("std::uint8_t read_memory_fram(");
    ASSERT_FALSE(called.empty());
    ASSERT_FALSE(not_called.empty());
    const auto marked = [](const LineMarks& marks, const std::string& line) {
        const auto found = marks.find(line);
        return found == marks.end() ? std::optional<bool>{} : found->second;
    };
    EXPECT_EQ(marked(host, called), true) << called;
    EXPECT_EQ(marked(image, called), true) << called;
    EXPECT_EQ(marked(host, not_called), false) << not_called;
    EXPECT_EQ(marked(image, not_called), false) << not_called;
    EXPECT_GT(both, 50u) << "few lines with code in both builds: the paths do not match";
}

}  // namespace coverage_parity_test
