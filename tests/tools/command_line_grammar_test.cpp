// The grammar of options as the real programs read it, run as processes of their own: one line
// and exit status 2 for what the grammar refuses, with nothing written; --help anywhere in a
// command, --version in every tool; "--opt=value" and leading zeros giving what "--opt value"
// gives. docs/bad-inputs.md lists these cases with the test of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/folder_contents.hpp"
#include "tests/support/png_picture.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/shell_output.hpp"
#include "tests/support/target_image.hpp"
#include "tests/support/tool_process.hpp"

namespace {

namespace fs = std::filesystem;

// A folder for the files a case may name ({dir}), the image ({elf}), and one for the captured
// output streams apart from it.
class GrammarRun {
  public:
    explicit GrammarRun(const char* prefix)
        : files_(std::string(prefix) + "_files"), captures_(std::string(prefix) + "_captures") {
        files_.write("calls.txt",
                     "# a comment\nInit_SSI1\n\nwrite_memory_fram 0x10 0xA5 # set\n"
                     "read_memory_fram 0x10\n");
        files_.write("bad-calls.txt", "Init_SSI1\nread_memory_eeprom 0\n");
        files_.write("comments.txt", "# nothing but\n   # comments\n\n");
        files_.write("byte.txt", "A");
    }

    std::vector<std::string> words(const std::vector<std::string>& args) const {
        std::vector<std::string> out;
        for (std::string arg : args) {
            for (const auto& [key, path] :
                 {std::pair<std::string, std::string>{"{dir}", files_.path().string()},
                  {"{elf}", emu_test::target_image()}}) {
                if (const auto at = arg.find(key); at != std::string::npos) {
                    arg.replace(at, key.size(), path);
                }
            }
            out.push_back(arg);
        }
        return out;
    }

    test_support::CommandOutcome run(const std::string& tool, const std::vector<std::string>& args,
                                     const fs::path& in = "/dev/null") const {
        return test_support::run_tool_process(tool, words(args), captures_.path(), in);
    }

    const test_support::ScratchFolder& files() const { return files_; }

  private:
    test_support::ScratchFolder files_;
    test_support::ScratchFolder captures_;
};

struct Refusal {
    const char* tool;
    std::vector<std::string> args;
    int status;
    const char* line;  // the start of the one line on stderr, {dir} and {elf} put in
};

TEST(CommandLineGrammar, RefusesWithOneLineAndWritesNothing) {
    const GrammarRun run("grammar_refusals");
    const Refusal cases[] = {
        // Numbers: times and counts decimal only.
        {"opterm-sim",
         {"run", "--seconds", "0x10"},
         2,
         "opterm-sim run: --seconds wants a number of seconds above 0 and at most 86400, not "
         "'0x10'"},
        {"opterm-sim", {"run", "--seconds=1e1"}, 2, "opterm-sim run: --seconds wants"},
        {"opterm-emu", {"run", "{elf}", "--seconds", " 5"}, 2, "opterm-emu run: --seconds wants"},
        {"opterm-sim",
         {"run", "--vcd", "{dir}/t.vcd", "--trace-from", "+1"},
         2,
         "opterm-sim run: --trace-from wants a number of simulated seconds"},
        {"opterm-sim", {"run", "--speed", "1e1"}, 2, "opterm-sim run: --speed wants"},
        {"opterm-sim",
         {"run", "--fault", "uart-noise@0x1"},
         2,
         "opterm-sim run: --fault uart-noise@0x1: the start wants"},
        {"opterm-sim", {"screen", "0x3"}, 2, "opterm-sim screen: the screen number is 1 to 17"},
        {"opterm-sim",
         {"screens", "--fps", "1.5", "--gif", "{dir}/a.gif"},
         2,
         "opterm-sim screens: --fps wants"},
        {"fontgen",
         {"--specimen", "{dir}/s.png", "--zoom", "0x2"},
         2,
         "fontgen: --zoom wants a whole number from 1 to 16, not '0x2'"},
        // Options by their names, each once, flags without values.
        {"opterm-sim",
         {"run", "--secnods", "5"},
         2,
         "opterm-sim run: unknown option '--secnods' (did you mean --seconds?)"},
        {"opterm-emu",
         {"screen", "{elf}", "3", "--no-fastforward"},
         2,
         "opterm-emu screen: unknown option '--no-fastforward' (did you mean --no-fast-forward?)"},
        {"opterm-budget", {"{elf}", "--static"}, 2, "opterm-budget: unknown option '--static'"},
        {"opterm-sim",
         {"run", "--seconds", "1", "--seconds=2"},
         2,
         "opterm-sim run: --seconds is given twice; give it once"},
        {"opterm-emu",
         {"screens", "{elf}", "--out", "{dir}", "--out", "{dir}"},
         2,
         "opterm-emu screens: --out is given twice; give it once"},
        {"opterm-sim",
         {"call", "--png", "{dir}/a.png", "--png={dir}/b.png", "bcd2bin", "1"},
         2,
         "opterm-sim call: --png is given twice; give it once"},
        {"opterm-budget",
         {"{elf}", "--call-graphs", "{dir}", "--call-graphs={dir}"},
         2,
         "opterm-budget: --call-graphs is given twice; give it once"},
        {"fontgen",
         {"--out", "{dir}", "--out", "{dir}"},
         2,
         "fontgen: --out is given twice; give it once"},
        {"opterm-sim",
         {"run", "--window=yes"},
         2,
         "opterm-sim run: --window takes no value, not 'yes'"},
        {"opterm-sim",
         {"run", "--fault", "uart-noise", "--fault", "uart-noise"},
         2,
         "opterm-sim run: --fault uart-noise is given twice"},
        // "-" only where a standard stream is read.
        {"opterm-sim",
         {"run", "--vcd", "-"},
         2,
         "opterm-sim run: --vcd: '-' (a standard stream) is not taken here; name a file"},
        {"opterm-emu", {"run", "{elf}", "--png=-"}, 2, "opterm-emu run: --png: '-'"},
        {"opterm-sim", {"run", "--fram-image", "-"}, 2, "opterm-sim run: --fram-image: '-'"},
        {"opterm-sim", {"screens", "--out", "-"}, 2, "opterm-sim screens: --out: '-'"},
        {"opterm-sim", {"call", "--gtkw", "-", "bcd2bin", "1"}, 2, "opterm-sim call: --gtkw: '-'"},
        {"opterm-budget",
         {"{elf}", "--write-cycle-budgets", "-"},
         2,
         "opterm-budget: --write-cycle-budgets: '-'"},
        {"fontgen", {"--specimen", "-"}, 2, "fontgen: --specimen: '-'"},
        {"opterm-emu",
         {"run", "-"},
         2,
         "opterm-emu run: the image is read by its name; '-' (standard input) is not taken"},
        {"opterm-budget",
         {"-"},
         2,
         "opterm-budget: the image is read by its name; '-' (standard input) is not taken"},
        // screen N's trace and faults.
        {"opterm-sim",
         {"screen", "3", "--trace", "i2c2"},
         2,
         "opterm-sim screen: --trace, --trace-from and --trace-to choose what --vcd FILE records"},
        {"opterm-emu",
         {"screen", "{elf}", "3", "--fault", "power-cut@1"},
         2,
         "opterm-emu screen: --fault power-cut ends a run or a call"},
        {"opterm-sim",
         {"screen", "3", "--fault", "rtc-absnt"},
         2,
         "opterm-sim screen: --fault: no fault is called 'rtc-absnt' (did you mean rtc-absent?)"},
        // call's script and UART input.
        {"opterm-sim",
         {"call", "--script", "{dir}/calls.txt", "bcd2bin", "1"},
         2,
         "opterm-sim call: the operations come from --script or the command line, not both"},
        {"opterm-emu",
         {"call", "{elf}", "--script", "-", "--uart-in", "-"},
         2,
         "opterm-emu call: standard input feeds --script or --uart-in, not both"},
        {"opterm-sim",
         {"call", "--script", "{dir}/bad-calls.txt"},
         2,
         "opterm-sim call: --script {dir}/bad-calls.txt:2: unknown operation 'read_memory_eeprom'"},
        {"opterm-emu",
         {"call", "{elf}", "--script", "{dir}/comments.txt"},
         2,
         "opterm-emu call: --script: no operation in {dir}/comments.txt"},
        {"opterm-sim",
         {"call", "--script", "{dir}/absent.txt"},
         1,
         "opterm-sim call: --script: cannot read {dir}/absent.txt: No such file or directory"},
        {"opterm-sim",
         {"call", "--script", "{dir}"},
         1,
         "opterm-sim call: --script: {dir} is a folder, not a file"},
        {"opterm-sim",
         {"call", "--list", "--script", "{dir}/calls.txt"},
         2,
         "opterm-sim call: --list shows the operations and runs nothing; give it alone"},
        {"opterm-sim",
         {"call", "--uart-in", "{dir}/absent.txt", "--fram-image", "{dir}/f.img", "Init_SSI1"},
         1,
         "opterm-sim call: --uart-in: cannot open {dir}/absent.txt"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.tool + (" " + ::testing::PrintToString(c.args)));
        const auto before = test_support::folder_contents(run.files().path());
        const auto outcome = run.run(c.tool, c.args);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err.rfind(run.words({c.line}).front(), 0), 0u) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(test_support::folder_contents(run.files().path()), before);
    }
}

TEST(CommandLineGrammar, HelpAnywhereInACommandPrintsItsUsage) {
    const GrammarRun run("grammar_help");
    const Refusal cases[] = {
        {"opterm-sim",
         {"run", "--seconds", "5", "--help"},
         0,
         "usage: opterm-sim run [--seconds S]"},
        {"opterm-sim",
         {"screen", "3", "--png", "{dir}/s.png", "-h"},
         0,
         "usage: opterm-sim screen N"},
        {"opterm-sim",
         {"call", "--bogus", "bcd2bin", "1", "--help"},
         0,
         "usage: opterm-sim call ["},
        {"opterm-emu",
         {"call", "{elf}", "bcd2bin", "1", "--help"},
         0,
         "usage: opterm-emu call ELF"},
        {"opterm-budget", {"{elf}", "--static-only", "--help"}, 0, "usage: opterm-budget ELF"},
        {"fontgen", {"--zoom", "99", "--help"}, 0, "usage: fontgen"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.tool + (" " + ::testing::PrintToString(c.args)));
        const auto before = test_support::folder_contents(run.files().path());
        const auto outcome = run.run(c.tool, c.args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out.rfind(c.line, 0), 0u) << outcome.out;
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(test_support::folder_contents(run.files().path()), before);
    }
}

// "0.9.0 (commit 4d93b16c32bc)", "-modified" after it when the tree differed from the commit.
bool names_a_commit(const std::string& commit) {
    const std::string hash = commit.substr(0, commit.find('-'));
    const std::string rest = commit.substr(hash.size());
    const bool hex = hash.size() == 12 && std::all_of(hash.begin(), hash.end(), [](char c) {
                         return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                     });
    if (!hex || (rest != "" && rest != "-modified")) {
        return false;
    }
    return test_support::shell_output("git -C '" + std::string(OPTERM_SOURCE_DIR) +
                                      "' cat-file -e " + hash + "^{commit}")
        .has_value();
}

TEST(CommandLineGrammar, EveryToolNamesTheProjectVersionAndTheCommitItWasBuiltFrom) {
    const GrammarRun run("grammar_version");
    const std::string version = OPTERM_PROJECT_VERSION;  // project() of CMakeLists.txt
    const std::vector<std::pair<std::string, std::vector<std::string>>> tools = {
        {"opterm-sim", {"--version"}}, {"opterm-sim", {"run", "--seconds", "5", "--version"}},
        {"opterm-emu", {"--version"}}, {"opterm-budget", {"--version"}},
        {"fontgen", {"--version"}},
    };
    std::string first_commit;
    for (const auto& [tool, args] : tools) {
        SCOPED_TRACE(tool);
        const auto outcome = run.run(tool, args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        const std::string start = tool + " " + version + " (commit ";
        ASSERT_EQ(outcome.out.rfind(start, 0), 0u) << outcome.out;
        ASSERT_TRUE(outcome.out.ends_with(")\n")) << outcome.out;
        const std::string commit =
            outcome.out.substr(start.size(), outcome.out.size() - start.size() - 2);
        if (commit != "unknown") {
            EXPECT_TRUE(names_a_commit(commit)) << commit;
        }
        if (first_commit.empty()) {
            first_commit = commit;
        }
        EXPECT_EQ(commit, first_commit);  // one build, one commit
    }
}

TEST(CommandLineGrammar, ValuesAfterEqualsAndLeadingZerosReadAsTheSameNumbers) {
    const GrammarRun run("grammar_forms");
    const struct {
        const char* tool;
        std::vector<std::string> args;
        const char* picture;
    } cases[] = {
        {"opterm-sim", {"screen", "03", "--png={dir}/sim.png", "--scale=02"}, "sim.png"},
        {"opterm-emu",
         {"screen", "{elf}", "3", "--png", "{dir}/emu.png", "--scale", "002"},
         "emu.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        const auto outcome = run.run(c.tool, c.args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        // Screen 3 at scale 2: the 240 x 320 panel, each pixel 2 x 2.
        const auto picture = test_support::read_png(run.files() / c.picture);
        ASSERT_TRUE(picture.ok) << picture.error;
        EXPECT_EQ(picture.width, 480u);
        EXPECT_EQ(picture.height, 640u);
    }
}

}  // namespace
