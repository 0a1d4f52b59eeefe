// What the tools do with the mistakes people make on their command lines: one line on stderr
// ("PROGRAM: [COMMAND: ]what went wrong"), exit 2 for bad arguments and 1 for a file that cannot
// be read or written, no usage text, and nothing written - outputs are checked before a run.
// docs/bad-inputs.md lists these cases with the test of each.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/folder_contents.hpp"
#include "tests/support/png_picture.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/command_line/guarded_main.hpp"
#include "tools/lib/run_options/run_options.hpp"
#include "tools/lib/run_sequence/screen_pictures.hpp"
#include "tools/opterm-budget/budget_command.hpp"
#include "tools/opterm-emu/commands.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

namespace fs = std::filesystem;

enum class Tool { Sim, Emu, Budget };

test_support::CommandOutcome run_tool(Tool tool, const std::vector<std::string>& args) {
    switch (tool) {
        case Tool::Sim:
            return test_support::run_command(opterm_sim::run_main, args);
        case Tool::Emu:
            return test_support::run_command(opterm_emu::run_main, args);
        case Tool::Budget:
            break;
    }
    return test_support::run_command(opterm_budget::budget_main, args);
}

struct BadInput {
    const char* name;
    Tool tool;
    std::vector<std::string> args;  // {dir}, {file}, {text}, {elf} stand for paths (below)
    int status;
    const char* line;  // the start of the one line on stderr
};

// A scratch folder holding a folder, a plain file and a text file, and the words of a case with
// those paths put in.
class BadInputRun {
  public:
    explicit BadInputRun(const char* prefix) : scratch_(prefix) {
        fs::create_directory(scratch_ / "folder");
        scratch_.write("file", "a plain file");
        scratch_.write("notes.txt", "not an ELF file\n");
    }

    std::vector<std::string> words(const std::vector<std::string>& args) const {
        std::vector<std::string> out;
        for (std::string arg : args) {
            for (const auto& [key, path] :
                 {std::pair<std::string, std::string>{"{dir}", (scratch_ / "folder").string()},
                  {"{file}", (scratch_ / "file").string()},
                  {"{text}", (scratch_ / "notes.txt").string()},
                  {"{elf}", emu_test::target_image()}}) {
                for (auto at = arg.find(key); at != std::string::npos; at = arg.find(key, at)) {
                    arg.replace(at, key.size(), path);
                }
            }
            out.push_back(arg);
        }
        return out;
    }

    std::string text(const std::string& line) const { return words({line}).front(); }

    // Runs the case and checks its one line, its status and that nothing changed.
    void expect(const BadInput& c) const {
        SCOPED_TRACE(c.name);
        const auto before = test_support::folder_contents(scratch_.path());
        const auto outcome = run_tool(c.tool, words(c.args));
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err.rfind(text(c.line), 0), 0u) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(outcome.err.find("usage:"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(test_support::folder_contents(scratch_.path()), before);
    }

    const test_support::ScratchFolder& scratch() const { return scratch_; }

  private:
    test_support::ScratchFolder scratch_;
};

TEST(BadArguments, AreOneLineAndStatus2) {
    const BadInput cases[] = {
        {"no command", Tool::Sim, {}, 2, "opterm-sim: no command given"},
        {"unknown command", Tool::Sim, {"rnu"}, 2, "opterm-sim: unknown command 'rnu'"},
        {"help on an unknown command",
         Tool::Emu,
         {"help", "rnu"},
         2,
         "opterm-emu: help: unknown command 'rnu'"},
        {"unknown option",
         Tool::Sim,
         {"run", "--fast"},
         2,
         "opterm-sim run: unknown option '--fast'"},
        {"missing value", Tool::Sim, {"run", "--png"}, 2, "opterm-sim run: option --png needs"},
        {"value that is an option",
         Tool::Sim,
         {"run", "--vcd", "--png", "{dir}/p.png"},
         2,
         "opterm-sim run: option --vcd needs a value, not the option '--png'"},
        {"bad number",
         Tool::Sim,
         {"run", "--seconds", "ten"},
         2,
         "opterm-sim run: --seconds wants a number of seconds above 0"},
        {"negative seconds",
         Tool::Sim,
         {"run", "--seconds", "-5"},
         2,
         "opterm-sim run: --seconds wants"},
        {"huge seconds",
         Tool::Emu,
         {"run", "{elf}", "--seconds", "1e9"},
         2,
         "opterm-emu run: --seconds wants"},
        {"scale 0",
         Tool::Sim,
         {"run", "--scale", "0"},
         2,
         "opterm-sim run: --scale wants a whole number from 1 to 8, not '0'"},
        {"scale 9", Tool::Sim, {"screens", "--scale", "9"}, 2, "opterm-sim screens: --scale wants"},
        {"scale x",
         Tool::Sim,
         {"screen", "3", "--scale", "x"},
         2,
         "opterm-sim screen: --scale wants"},
        {"scale without a value",
         Tool::Sim,
         {"call", "--scale", "bcd2bin", "1"},
         2,
         "opterm-sim call: --scale wants a whole number from 1 to 8, not 'bcd2bin'"},
        {"scale 2.5 for text",
         Tool::Sim,
         {"text", "HI", "--scale", "2.5"},
         2,
         "opterm-sim text: --scale wants"},
        {"scale 10 for fonts",
         Tool::Sim,
         {"fonts", "--scale", "10"},
         2,
         "opterm-sim fonts: --scale wants"},
        {"scale -1 on the image",
         Tool::Emu,
         {"screen", "{elf}", "2", "--scale", "-1"},
         2,
         "opterm-emu screen: --scale wants"},
        {"image not named",
         Tool::Emu,
         {"run", "--png", "{dir}/p.png"},
         2,
         "opterm-emu run: name the image first"},
        {"replay beside uart input",
         Tool::Sim,
         {"run", "--replay", "{file}", "--uart-in", "{file}"},
         2,
         "opterm-sim run: --replay gives UART0 the recorded bytes: no --uart-in with it"},
        {"record beside replay",
         Tool::Emu,
         {"run", "{elf}", "--replay", "{file}", "--record", "{dir}/r.txt"},
         2,
         "opterm-emu run: --record and --replay do not go together"},
        {"replay under GDB",
         Tool::Emu,
         {"run", "{elf}", "--gdb", "0", "--replay", "{file}"},
         2,
         "opterm-emu run: --replay does not go with --gdb: the record drives the run"},
        {"replay of a file that is no record",
         Tool::Sim,
         {"run", "--replay", "{text}"},
         2,
         "opterm-sim run: --replay: '{text}': not a record of outside inputs"},
        {"state second not a number",
         Tool::Emu,
         {"run", "{elf}", "--save-state", "{dir}/s.state@x"},
         2,
         "opterm-emu run: --save-state {dir}/s.state@x: @S needs a simulated second above 0"},
        {"state second 0",
         Tool::Emu,
         {"run", "{elf}", "--save-state", "{dir}/s.state@0"},
         2,
         "opterm-emu run: --save-state {dir}/s.state@0: @S needs a simulated second above 0"},
        {"state second without a file",
         Tool::Emu,
         {"run", "{elf}", "--save-state", "@5"},
         2,
         "opterm-emu run: --save-state needs a file name before @S"},
        {"state second past the run",
         Tool::Emu,
         {"run", "{elf}", "--seconds", "20", "--save-state", "{dir}/s.state@30"},
         2,
         "opterm-emu run: --save-state @30.000 s is not before the run's end (20.000 s)"},
        {"state saved under GDB",
         Tool::Emu,
         {"run", "{elf}", "--gdb", "0", "--save-state", "{dir}/s.state"},
         2,
         "opterm-emu run: --save-state does not go with --gdb"},
        {"state second of the presentation",
         Tool::Emu,
         {"screens", "{elf}", "--save-state", "{dir}/s.state@5"},
         2,
         "opterm-emu screens: --save-state of screens takes no @S"},
        {"state second of a call",
         Tool::Emu,
         {"call", "{elf}", "--save-state", "{dir}/s.state@5", "bcd2bin", "1"},
         2,
         "opterm-emu call: --save-state of call takes no @S"},
        {"budget without arguments", Tool::Budget, {}, 2, "opterm-budget: name the image"},
        {"budget with two images",
         Tool::Budget,
         {"{elf}", "{elf}"},
         2,
         "opterm-budget: one image only"},
        {"budget with an unknown option",
         Tool::Budget,
         {"{elf}", "--quick"},
         2,
         "opterm-budget: unknown option '--quick'"},
    };
    const BadInputRun run("bad_arguments");
    for (const BadInput& c : cases) {
        run.expect(c);
    }
}

TEST(BadTraceChoices, AreOneLineAndStatus2) {
    const BadInput cases[] = {
        {"unknown group",
         Tool::Sim,
         {"run", "--vcd", "{dir}/t.vcd", "--trace", "display,i2c9"},
         2,
         "opterm-sim run: --trace: no group or pin 'i2c9' (groups: display, i2c2, i2c0, ssi1, "
         "uart0, timers; or pins such as PE4)"},
        {"empty name between commas",
         Tool::Emu,
         {"run", "{elf}", "--vcd", "{dir}/t.vcd", "--trace", "i2c2,,PE4"},
         2,
         "opterm-emu run: --trace: no group or pin ''"},
        {"negative start",
         Tool::Sim,
         {"run", "--vcd", "{dir}/t.vcd", "--trace-from", "-1"},
         2,
         "opterm-sim run: --trace-from wants a number of simulated seconds from 0 to 86400, not "
         "'-1'"},
        {"end that is not a number",
         Tool::Sim,
         {"call", "--vcd", "{dir}/t.vcd", "--trace-to", "2s", "Init_SSI1"},
         2,
         "opterm-sim call: --trace-to wants a number of simulated seconds from 0 to 86400, not "
         "'2s'"},
        {"empty window",
         Tool::Sim,
         {"run", "--vcd", "{dir}/t.vcd", "--trace-from", "3", "--trace-to", "2.5"},
         2,
         "opterm-sim run: --trace-to 2.5 is not after --trace-from 3"},
        {"window after the run",
         Tool::Sim,
         {"run", "--seconds", "5", "--vcd", "{dir}/t.vcd", "--trace-from", "5"},
         2,
         "opterm-sim run: --trace-from lies at or after the end of the run (--seconds)"},
        {"a choice without a trace",
         Tool::Sim,
         {"run", "--trace", "i2c2"},
         2,
         "opterm-sim run: --trace, --trace-from and --trace-to choose what --vcd FILE records; "
         "give --vcd"},
        {"an option as the value",
         Tool::Sim,
         {"run", "--vcd", "{dir}/t.vcd", "--trace", "--trace-from", "1"},
         2,
         "opterm-sim run: option --trace needs a value, not the option '--trace-from'"},
        {"a save file without a trace",
         Tool::Sim,
         {"run", "--gtkw", "{dir}/t.gtkw"},
         2,
         "opterm-sim run: --gtkw FILE writes a GTKWave save file for the trace of --vcd FILE; "
         "give --vcd"},
        {"the save file would overwrite the trace",
         Tool::Sim,
         {"call", "--vcd", "{dir}/t.vcd", "--gtkw", "{dir}/./t.vcd", "bcd2bin", "1"},
         2,
         "opterm-sim call: --vcd '{dir}/t.vcd' and --gtkw '{dir}/./t.vcd' name the same file"},
        {"screens: unknown group",
         Tool::Sim,
         {"screens", "--vcd", "{dir}/t.vcd", "--trace", "i2c9"},
         2,
         "opterm-sim screens: --trace: no group or pin 'i2c9'"},
        {"image screens: a choice without a trace",
         Tool::Emu,
         {"screens", "{elf}", "--trace-from", "1"},
         2,
         "opterm-emu screens: --trace, --trace-from and --trace-to choose what --vcd FILE records; "
         "give --vcd"},
    };
    const BadInputRun run("bad_trace_choices");
    for (const BadInput& c : cases) {
        run.expect(c);
    }
}

TEST(BadImages, AreOneLineAndStatus1) {
    const BadInput cases[] = {
        {"image is a folder: run",
         Tool::Emu,
         {"run", "{dir}"},
         1,
         "opterm-emu run: cannot load the image: {dir} is a folder, not an image file"},
        {"image is a folder: screens",
         Tool::Emu,
         {"screens", "{dir}"},
         1,
         "opterm-emu screens: cannot load the image: {dir} is a folder"},
        {"image is a folder: screen",
         Tool::Emu,
         {"screen", "{dir}", "4"},
         1,
         "opterm-emu screen: cannot load the image: {dir} is a folder"},
        {"image is a folder: call",
         Tool::Emu,
         {"call", "{dir}", "bcd2bin", "1"},
         1,
         "opterm-emu call: cannot load the image: {dir} is a folder"},
        {"image is a folder: budget",
         Tool::Budget,
         {"{dir}"},
         1,
         "opterm-budget: cannot load the image: {dir} is a folder"},
        {"image is a text file",
         Tool::Emu,
         {"run", "{text}"},
         1,
         "opterm-emu run: cannot load the image: {text}: "},
        {"image is a text file: budget",
         Tool::Budget,
         {"{text}"},
         1,
         "opterm-budget: cannot load the image: {text}: "},
        {"image is missing",
         Tool::Emu,
         {"screen", "{dir}/absent.elf", "2"},
         1,
         "opterm-emu screen: cannot load the image: cannot open {dir}/absent.elf: no such file"},
        {"image is a device",
         Tool::Emu,
         {"run", "/dev/null"},
         1,
         "opterm-emu run: cannot load the image: /dev/null is not a plain file"},
    };
    const BadInputRun run("bad_images");
    for (const BadInput& c : cases) {
        run.expect(c);
    }
}

// Each picture and trace the user names, where it cannot be written: refused before the run
// (which would otherwise take up to minutes), nothing created.
TEST(BadOutputs, AreRefusedBeforeTheRunWithStatus1) {
    const BadInput cases[] = {
        {"run picture is a folder",
         Tool::Sim,
         {"run", "--png", "{dir}"},
         1,
         "opterm-sim run: --png: {dir} is a folder, not a file"},
        {"run trace is a folder",
         Tool::Sim,
         {"run", "--vcd", "{dir}"},
         1,
         "opterm-sim run: --vcd: {dir} is a folder, not a file"},
        {"run picture under a file",
         Tool::Sim,
         {"run", "--png", "{file}/new/p.png"},
         1,
         "opterm-sim run: --png: {file} is not a folder"},
        {"trace under a file, picture fine",
         Tool::Sim,
         {"run", "--png", "{dir}/p.png", "--vcd", "{file}/t.vcd"},
         1,
         "opterm-sim run: --vcd: {file} is not a folder"},
        {"save file under a file, trace fine",
         Tool::Sim,
         {"run", "--png", "{dir}/p.png", "--vcd", "{dir}/t.vcd", "--gtkw", "{file}/t.gtkw"},
         1,
         "opterm-sim run: --gtkw: {file} is not a folder"},
        {"screens trace is a folder",
         Tool::Sim,
         {"screens", "--out", "{dir}/pictures", "--vcd", "{dir}"},
         1,
         "opterm-sim screens: --vcd: {dir} is a folder, not a file"},
        {"image run picture is a folder",
         Tool::Emu,
         {"run", "{elf}", "--png", "{dir}"},
         1,
         "opterm-emu run: --png: {dir} is a folder"},
        {"record is a folder",
         Tool::Sim,
         {"run", "--record", "{dir}"},
         1,
         "opterm-sim run: --record: {dir} is a folder"},
        {"state file is a folder",
         Tool::Emu,
         {"run", "{elf}", "--save-state", "{dir}"},
         1,
         "opterm-emu run: --save-state: {dir} is a folder"},
        {"call picture is a folder",
         Tool::Sim,
         {"call", "--png", "{dir}", "bcd2bin", "1"},
         1,
         "opterm-sim call: --png: {dir} is a folder"},
        {"image call picture under a file",
         Tool::Emu,
         {"call", "{elf}", "--png", "{file}/p.png", "bcd2bin", "1"},
         1,
         "opterm-emu call: --png: {file} is not a folder"},
        {"screen picture is a folder",
         Tool::Sim,
         {"screen", "2", "--png", "{dir}"},
         1,
         "opterm-sim screen: --png: {dir} is a folder"},
        {"image screen picture under a file",
         Tool::Emu,
         {"screen", "{elf}", "2", "--png", "{file}/p.png"},
         1,
         "opterm-emu screen: --png: {file} is not a folder"},
        {"screens folder is a file",
         Tool::Sim,
         {"screens", "--out", "{file}"},
         1,
         "opterm-sim screens: --out: {file} is not a folder"},
        {"image screens folder under a file",
         Tool::Emu,
         {"screens", "{elf}", "--out", "{file}/pictures"},
         1,
         "opterm-emu screens: --out: {file} is not a folder"},
        {"text picture is a folder",
         Tool::Sim,
         {"text", "HI", "--png", "{dir}"},
         1,
         "opterm-sim text: --png: {dir} is a folder"},
        {"fonts picture under a file",
         Tool::Sim,
         {"fonts", "--png", "{file}/f.png"},
         1,
         "opterm-sim fonts: --png: {file} is not a folder"},
    };
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    const BadInputRun run("bad_outputs");
    for (const BadInput& c : cases) {
        run.expect(c);
    }
}

// Root may write anywhere, so as root the command runs in a child process that has become the
// unprivileged user "nobody" (65534) first; its status and message come back through a pipe.
test_support::CommandOutcome run_unprivileged(Tool tool, const std::vector<std::string>& args) {
    if (::geteuid() != 0) {
        return run_tool(tool, args);
    }
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(100);
        }
        const auto outcome = run_tool(tool, args);
        const std::string report = std::to_string(outcome.status) + "\n" + outcome.err;
        const bool written = ::write(pipe_ends[1], report.data(), report.size()) ==
                             static_cast<ssize_t>(report.size());
        ::_exit(written ? 0 : 101);
    }
    ::close(pipe_ends[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_ends[0]);
    int wait_status = 0;
    ::waitpid(child, &wait_status, 0);
    test_support::CommandOutcome outcome;
    if (const auto end = report.find('\n'); end != std::string::npos) {
        outcome.status = std::stoi(report.substr(0, end));
        outcome.err = report.substr(end + 1);
    }
    return outcome;
}

// The recording options of run and screens, in both runners: bad values are bad arguments (exit
// 2), a folder of frames or an animation that cannot be written is refused before the run (exit 1).
TEST(BadRecording, IsRefusedBeforeTheRun) {
    const BadInput cases[] = {
        {"no frames per second",
         Tool::Sim,
         {"run", "--frames", "{dir}/f", "--fps", "0"},
         2,
         "opterm-sim run: --fps wants a whole number of frames per simulated second from 1 to 50, "
         "not '0'"},
        {"too many frames per second",
         Tool::Sim,
         {"screens", "--gif", "{dir}/a.gif", "--fps", "51"},
         2,
         "opterm-sim screens: --fps wants a whole number"},
        {"a fraction of frames per second",
         Tool::Emu,
         {"run", "{elf}", "--frames", "{dir}/f", "--fps", "2.5"},
         2,
         "opterm-emu run: --fps wants a whole number"},
        {"frames without a folder",
         Tool::Sim,
         {"run", "--frames"},
         2,
         "opterm-sim run: option --frames needs a folder"},
        {"animation without a file",
         Tool::Emu,
         {"screens", "{elf}", "--gif", "--fps", "5"},
         2,
         "opterm-emu screens: option --gif needs a file name, not the option '--fps'"},
        {"a rate and nothing to record",
         Tool::Sim,
         {"run", "--fps", "10"},
         2,
         "opterm-sim run: --fps sets the rate of --frames or --gif; name one of them"},
        {"animation and picture in one file",
         Tool::Sim,
         {"run", "--png", "{dir}/p.png", "--gif", "{dir}/../folder/p.png"},
         2,
         "opterm-sim run: --png '{dir}/p.png' and --gif '{dir}/../folder/p.png' name the same "
         "file"},
        {"frames into a file",
         Tool::Sim,
         {"run", "--png", "{dir}/p.png", "--frames", "{file}"},
         1,
         "opterm-sim run: --frames: {file} is not a folder"},
        {"animation is a folder",
         Tool::Emu,
         {"run", "{elf}", "--png", "{dir}/p.png", "--gif", "{dir}"},
         1,
         "opterm-emu run: --gif: {dir} is a folder, not a file"},
        {"screens' frames under a file",
         Tool::Sim,
         {"screens", "--out", "{dir}/s", "--frames", "{file}/frames"},
         1,
         "opterm-sim screens: --frames: {file} is not a folder"},
        {"image screens' animation under a file",
         Tool::Emu,
         {"screens", "{elf}", "--out", "{dir}/s", "--gif", "{file}/a.gif"},
         1,
         "opterm-emu screens: --gif: {file} is not a folder"},
    };
    const BadInputRun run("bad_recording");
    for (const BadInput& c : cases) {
        run.expect(c);
    }
}

TEST(BadOutputs, AReadOnlyFolderIsRefusedBeforeTheRun) {
    const test_support::ScratchFolder scratch("bad_outputs_read_only");
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    const fs::path locked = scratch / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const auto outcome =
        run_unprivileged(Tool::Sim, {"run", "--png", (locked / "sub/p.png").string()});
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("opterm-sim run: --png: cannot write into the folder ", 0), 0u)
        << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_TRUE(fs::is_empty(locked)) << "nothing was created in the read-only folder";
    fs::permissions(locked, fs::perms::owner_all);
}

TEST(BadOutputs, AMissingFolderIsMade) {
    const test_support::ScratchFolder scratch("missing_output_folder");
    const fs::path png = scratch / "new/deeper/screen.png";
    const auto outcome = run_tool(Tool::Sim, {"screen", "5", "--png", png.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(test_support::read_png(png).ok);
}

TEST(ToolHelp, TheUsageComesOnlyWhenAskedFor) {
    const struct {
        Tool tool;
        std::vector<std::string> args;
        const char* starts;  // the start of standard output
        bool every_command;
    } cases[] = {
        {Tool::Sim, {"--help"}, "usage:\n  opterm-sim run ", true},
        {Tool::Emu, {"help"}, "usage:\n  opterm-emu run ELF ", true},
        {Tool::Sim, {"help", "screen"}, "usage: opterm-sim screen N ", false},
        {Tool::Emu, {"call", "--help"}, "usage: opterm-emu call ELF ", false},
        {Tool::Budget, {"-h"}, "usage: opterm-budget ELF ", false},
    };
    for (const auto& c : cases) {
        const auto outcome = run_tool(c.tool, c.args);
        EXPECT_EQ(outcome.status, 0) << c.starts;
        EXPECT_EQ(outcome.out.rfind(c.starts, 0), 0u) << outcome.out;
        EXPECT_EQ(outcome.err, "");
        // "help screen" shows that command alone, not the usage of `screens` beside it.
        EXPECT_EQ(outcome.out.find("\nscreens:") != std::string::npos, c.every_command)
            << outcome.out;
    }
}

TEST(ToolMain, AnEscapingExceptionIsOneLineAndStatus1) {
    std::ostringstream err;
    EXPECT_EQ(command_line::guarded_main(
                  "opterm-sim", err, []() -> int { throw std::runtime_error("disk\non fire"); }),
              1);
    EXPECT_EQ(err.str(), "opterm-sim: disk on fire\n");
    std::ostringstream other;
    EXPECT_EQ(command_line::guarded_main("opterm-emu", other, []() -> int { throw 42; }), 1);
    EXPECT_EQ(other.str(), "opterm-emu: stopped by an unexpected error\n");
    EXPECT_EQ(command_line::guarded_main("opterm-emu", other, [] { return 3; }), 3);
}

TEST(RunnerOutputs, DefaultsOfTheTwoRunnersDoNotMeetAndScreenWritesWhereScreensDoes) {
    std::string error;
    const auto sim_screens = run_sequence::parse_screens_arguments({}, "opterm-sim", error);
    const auto emu_screens = run_sequence::parse_screens_arguments({}, "opterm-emu", error);
    const auto sim_screen = run_sequence::parse_screen_arguments({"7"}, "opterm-sim", error);
    const auto emu_screen = run_sequence::parse_screen_arguments({"7"}, "opterm-emu", error);
    ASSERT_TRUE(sim_screens && emu_screens && sim_screen && emu_screen) << error;
    EXPECT_EQ(sim_screens->dir, "out/sim/screens");
    EXPECT_EQ(emu_screens->dir, "out/emu/screens");
    EXPECT_EQ(sim_screen->png, "out/sim/screens/screen-07.png");
    EXPECT_EQ(emu_screen->png, "out/emu/screens/screen-07.png");
    run_options::RunOptions sim_run;
    run_options::RunOptions emu_run;
    EXPECT_EQ(run_options::prepare_run_outputs(sim_run, "opterm-sim").text, "");
    EXPECT_EQ(run_options::prepare_run_outputs(emu_run, "opterm-emu").text, "");
    EXPECT_EQ(sim_run.png, "out/sim/panel.png");
    EXPECT_EQ(emu_run.png, "out/emu/panel.png");
}

// Each pixel of a picture written with --scale N is an N x N block of the same colour, and the
// picture exactly N times as wide and high.
void expect_scaled(const test_support::PngPicture& one, const test_support::PngPicture& scaled,
                   std::uint32_t n) {
    ASSERT_TRUE(one.ok && scaled.ok) << one.error << scaled.error;
    ASSERT_EQ(scaled.width, one.width * n);
    ASSERT_EQ(scaled.height, one.height * n);
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < scaled.height; ++y) {
        for (std::uint32_t x = 0; x < scaled.width; ++x) {
            differing += scaled.at(x, y) == one.at(x / n, y / n) ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0u);
}

TEST(PictureScale, EachPixelBecomesABlockOfItsColour) {
    const test_support::ScratchFolder scratch("picture_scale");
    const struct {
        std::vector<std::string> args;  // then --png FILE [--scale N]
        std::uint32_t n;
    } cases[] = {
        {{"screen", "3"}, 2},           // through the screens' picture writer
        {{"text", "Mix 42"}, 3},        // through the single panel's
        {{"call", "bcd2bin", "1"}, 8},  // the largest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const fs::path plain = scratch / (c.args.front() + "-1.png");
        const fs::path big = scratch / (c.args.front() + "-n.png");
        auto args = c.args;
        args.insert(args.begin() + 1, {"--png", plain.string()});
        ASSERT_EQ(run_tool(Tool::Sim, args).status, 0);
        args[2] = big.string();
        args.insert(args.begin() + 1, {"--scale", std::to_string(c.n)});
        ASSERT_EQ(run_tool(Tool::Sim, args).status, 0);
        expect_scaled(test_support::read_png(plain), test_support::read_png(big), c.n);
    }
}

}  // namespace
