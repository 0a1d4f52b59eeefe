// Every path a command touches, checked together before anything runs: two options naming one
// file under any name, a file where a folder is needed, a file in a folder a recording fills and
// names no file can have are refused with one line, and nothing is made or changed. The tools'
// cases run the real programs as child processes. docs/bad-inputs.md lists these cases.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/spawned_tool.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/command_line/command_paths.hpp"

namespace {

namespace fs = std::filesystem;
using command_line::ExitStatus;

// What a folder holds, recursively: each entry with its kind, size and link target, so that a
// refused command is seen to have made, removed or changed nothing (links are not followed).
void list_into(const fs::path& folder, const fs::path& top,
               std::map<std::string, std::string>& entries) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::file_status status = fs::symlink_status(entry.path());
        std::string what = std::to_string(static_cast<int>(status.type()));
        if (fs::is_symlink(status)) {
            what += " -> " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_regular_file(status)) {
            what += " " + test_support::file_text(entry.path());
        } else if (fs::is_directory(status)) {
            list_into(entry.path(), top, entries);
        }
        entries[entry.path().lexically_relative(top).string()] = what;
    }
}

std::map<std::string, std::string> listing(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    list_into(folder, folder, entries);
    return entries;
}

// The names every case meets: a file with hard and symbolic links to it, a folder and a link to
// it, a link to a file that does not exist yet, a loop of links and a copy of the firmware image.
class PathsFolder {
  public:
    PathsFolder() {
        scratch_.write("image.bin", std::string(32768, '\0'));
        fs::create_hard_link(scratch_ / "image.bin", scratch_ / "hard.bin");
        fs::create_symlink("image.bin", scratch_ / "soft.bin");
        fs::create_directory(scratch_ / "dir");
        fs::create_directory_symlink("dir", scratch_ / "dirlink");
        fs::create_symlink("later.bin", scratch_ / "dangling");
        fs::create_symlink("loop2", scratch_ / "loop1");
        fs::create_symlink("loop1", scratch_ / "loop2");
        scratch_.write("in.bin", "ABC");
        scratch_.write("ops.txt", "bcd2bin 1\n");
        fs::copy_file(emu_test::target_image(), scratch_ / "copy.elf");
        ::mkfifo((scratch_ / "fifo").c_str(), 0644);
    }

    // `text` with each {s} replaced by the folder's path.
    std::string put(std::string text) const {
        for (std::size_t at; (at = text.find("{s}")) != std::string::npos;) {
            text.replace(at, 3, scratch_.path().string());
        }
        return text;
    }
    const fs::path& path() const { return scratch_.path(); }

  private:
    test_support::ScratchFolder scratch_{"command_paths"};
};

enum class Use { Read, CallGraphs, Kept, Written, Folder, Pictures };

struct Named {
    Use use;
    const char* option;
    std::string path;  // {s}: the folder
};

command_line::PathRefusal refusal_of(const PathsFolder& folder, const std::vector<Named>& paths) {
    command_line::CommandPaths checked;
    for (const Named& named : paths) {
        const std::string path = folder.put(named.path);
        switch (named.use) {
            case Use::Read:
                checked.read(named.option, path);
                break;
            case Use::CallGraphs:
                checked.read_folder(named.option, path, ".ci");
                break;
            case Use::Kept:
                checked.kept(named.option, path);
                break;
            case Use::Written:
                checked.written(named.option, path);
                break;
            case Use::Folder:
                checked.folder(named.option, path);
                break;
            case Use::Pictures:
                checked.folder(named.option, path, {"screen-01.png", "contact-sheet.png"});
                break;
        }
    }
    return checked.refusal();
}

TEST(CommandPaths, RefusesPathsThatMeetUnderAnyNameAndNamesNoFileCanHave) {
    const std::string long_name(300, 'a');
    const std::string name_255 = std::string(251, 'a') + ".png";
    const std::string name_239(239, 'b');
    std::string long_path;
    while (long_path.size() < 5000) {
        long_path += "{s}/a";
    }
    const struct {
        const char* name;
        std::vector<Named> paths;
        ExitStatus status;
        const char* line;  // the whole line, {s} the folder; "" when nothing is refused
    } cases[] = {
        {"one name twice",
         {{Use::Written, "--png", "{s}/a.png"}, {Use::Written, "--vcd", "{s}/a.png"}},
         ExitStatus::BadArguments,
         "--png '{s}/a.png' and --vcd '{s}/a.png' name the same file"},
        {"one file through '..' and a folder not made yet",
         {{Use::Written, "--png", "{s}/new/../x.png"}, {Use::Written, "--vcd", "{s}/x.png"}},
         ExitStatus::BadArguments,
         "--png '{s}/new/../x.png' and --vcd '{s}/x.png' name the same file"},
        {"a hard link to the image",
         {{Use::Kept, "--fram-image", "{s}/image.bin"}, {Use::Written, "--png", "{s}/hard.bin"}},
         ExitStatus::BadArguments,
         "--fram-image '{s}/image.bin' and --png '{s}/hard.bin' name the same file"},
        {"a symbolic link to the image",
         {{Use::Kept, "--flash-image", "{s}/soft.bin"}, {Use::Written, "--gif", "{s}/image.bin"}},
         ExitStatus::BadArguments,
         "--flash-image '{s}/soft.bin' and --gif '{s}/image.bin' name the same file"},
        {"a link to a file not there yet",
         {{Use::Written, "--png", "{s}/dangling"}, {Use::Written, "--vcd", "{s}/later.bin"}},
         ExitStatus::BadArguments,
         "--png '{s}/dangling' and --vcd '{s}/later.bin' name the same file"},
        {"a folder reached through a link",
         {{Use::Written, "--png", "{s}/dirlink/p.png"}, {Use::Written, "--gtkw", "{s}/dir/p.png"}},
         ExitStatus::BadArguments,
         "--png '{s}/dirlink/p.png' and --gtkw '{s}/dir/p.png' name the same file"},
        {"the two images one file",
         {{Use::Kept, "--fram-image", "{s}/image.bin"},
          {Use::Kept, "--flash-image", "{s}/./image.bin"}},
         ExitStatus::BadArguments,
         "--fram-image '{s}/image.bin' and --flash-image '{s}/./image.bin' name the same file"},
        {"an output onto an input",
         {{Use::Read, "--uart-in", "{s}/in.bin"}, {Use::Written, "--png", "{s}/in.bin"}},
         ExitStatus::BadArguments,
         "--uart-in '{s}/in.bin' and --png '{s}/in.bin' name the same file"},
        {"a file where a folder is needed",
         {{Use::Written, "--vcd", "{s}/out"}, {Use::Written, "--png", "{s}/out/p.png"}},
         ExitStatus::BadArguments,
         "--png '{s}/out/p.png' lies under --vcd '{s}/out', which is a file, not a folder"},
        {"a file and a folder at one path",
         {{Use::Written, "--png", "{s}/fr"}, {Use::Folder, "--frames", "{s}/fr/"}},
         ExitStatus::BadArguments,
         "--png '{s}/fr' and --frames '{s}/fr/' name the same path, a file for one and a folder "
         "for the other"},
        {"a file in the folder of frames",
         {{Use::Folder, "--frames", "{s}/fr"}, {Use::Written, "--gif", "{s}/fr/anim.gif"}},
         ExitStatus::BadArguments,
         "--gif '{s}/fr/anim.gif' lies in the folder of --frames '{s}/fr', which holds that "
         "option's files alone"},
        {"one of the pictures' names",
         {{Use::Pictures, "--out", "{s}/d"}, {Use::Written, "--vcd", "{s}/d/screen-01.png"}},
         ExitStatus::BadArguments,
         "--vcd '{s}/d/screen-01.png' is where --out writes 'screen-01.png'"},
        {"the frames in the pictures' folder",
         {{Use::Pictures, "--out", "{s}/d"}, {Use::Folder, "--frames", "{s}/d"}},
         ExitStatus::BadArguments,
         "--out '{s}/d' and --frames '{s}/d' name the same folder"},
        {"another name beside the pictures",
         {{Use::Pictures, "--out", "{s}/d"}, {Use::Written, "--vcd", "{s}/d/trace.vcd"}},
         ExitStatus::Success,
         ""},
        {"an output the call-graph reader would read",
         {{Use::CallGraphs, "--call-graphs", "{s}/dir"},
          {Use::Written, "--write-cycle-budgets", "{s}/dirlink/sub/budgets.ci"}},
         ExitStatus::BadArguments,
         "--write-cycle-budgets '{s}/dirlink/sub/budgets.ci' lies in --call-graphs '{s}/dir', "
         "whose *.ci files the command reads"},
        {"another output among the call graphs",
         {{Use::CallGraphs, "--call-graphs", "{s}/dir"},
          {Use::Written, "--write-cycle-budgets", "{s}/dir/budgets.txt"}},
         ExitStatus::Success,
         ""},
        {"one file read twice",
         {{Use::Read, "the image", "{s}/copy.elf"}, {Use::Read, "--uart-in", "{s}/copy.elf"}},
         ExitStatus::Success,
         ""},
        {"standard input is no file",
         {{Use::Read, "--uart-in", "-"}, {Use::Written, "--png", "-"}},
         ExitStatus::Success,
         ""},
        {"files of their own",
         {{Use::Kept, "--fram-image", "{s}/image.bin"},
          {Use::Kept, "--flash-image", "{s}/flash.bin"},
          {Use::Written, "--png", "{s}/dir/p.png"},
          {Use::Folder, "--frames", "{s}/dir/frames"}},
         ExitStatus::Success,
         ""},
        {"a trailing slash on a file",
         {{Use::Written, "--png", "{s}/p.png"}, {Use::Written, "--vcd", "{s}/vdir/"}},
         ExitStatus::Failed,
         "--vcd: {s}/vdir/ ends in '/', which names a folder, not a file"},
        {"a folder not made yet, as a file",
         {{Use::Written, "--png", "{s}/newdir/.."}},
         ExitStatus::Failed,
         "--png: {s}/newdir/.. ends in '..', which names a folder, not a file"},
        {"a trailing slash on an image",
         {{Use::Kept, "--fram-image", "{s}/new/"}},
         ExitStatus::Failed,
         "--fram-image: {s}/new/ ends in '/', which names a folder, not a file"},
        {"a name longer than the file system takes",
         {{Use::Written, "--png", "{s}/" + long_name}},
         ExitStatus::Failed,
         ""},
        {"a name of 255 bytes is taken (the file written beside it first is named by its start)",
         {{Use::Written, "--png", "{s}/" + name_255}},
         ExitStatus::Success,
         ""},
        {"a name of 239 bytes leaves room",
         {{Use::Kept, "--fram-image", "{s}/" + name_239},
          {Use::Written, "--png", "{s}/dir/" + name_239}},
         ExitStatus::Success,
         ""},
        {"a path longer than a path may be",
         {{Use::Folder, "--frames", long_path}},
         ExitStatus::Failed,
         ""},
        {"a FIFO for an output",
         {{Use::Written, "--vcd", "{s}/fifo"}},
         ExitStatus::Failed,
         "--vcd: {s}/fifo is not a plain file (a FIFO, a device or a socket): an output is "
         "written whole as a new file in its place"},
        {"a loop of links",
         {{Use::Written, "--gif", "{s}/loop1"}},
         ExitStatus::Failed,
         "--gif: {s}/loop1: Too many levels of symbolic links"},
        {"a folder under a loop",
         {{Use::Folder, "--frames", "{s}/loop2/frames"}},
         ExitStatus::Failed,
         "--frames: {s}/loop2/frames: Too many levels of symbolic links"},
    };
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    const PathsFolder folder;
    const auto before = listing(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const command_line::PathRefusal refused = refusal_of(folder, c.paths);
        EXPECT_EQ(refused.status, c.status) << refused.text;
        if (c.status == ExitStatus::Success || *c.line != '\0') {
            EXPECT_EQ(refused.text, folder.put(c.line));
        } else {
            EXPECT_NE(refused.text.find("longer than"), std::string::npos) << refused.text;
        }
        EXPECT_EQ(listing(folder.path()), before);
    }
}

// A tool run as a child process to its end: exit status and both streams, which go to files
// outside the folder the case looks at.
test_support::CommandOutcome run_program(const std::string& program,
                                         const std::vector<std::string>& args) {
    const test_support::ScratchFolder logs("command_paths_logs");
    test_support::SpawnedTool tool(fs::path(OPTERM_BIN_DIR) / program, args, logs / "out",
                                   logs / "err");
    EXPECT_TRUE(tool.started()) << program;
    const int status = tool.wait();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test_support::file_text(logs / "out"),
            test_support::file_text(logs / "err")};
}

TEST(CommandPaths, EachToolRefusesItsCommandLineBeforeAnythingIsMadeOrChanged) {
    const std::string aaa(256, 'a');
    const struct {
        const char* program;
        std::vector<std::string> args;  // {s}: the folder, {elf}: the firmware image
        int status;
        const char* line;
    } cases[] = {
        {"opterm-sim",
         {"run", "--png", "{s}/image.bin", "--fram-image", "{s}/image.bin"},
         2,
         "opterm-sim run: --fram-image '{s}/image.bin' and --png '{s}/image.bin' name the same "
         "file"},
        {"opterm-sim",
         {"run", "--png", "{s}/x", "--vcd", "{s}/x"},
         2,
         "opterm-sim run: --png '{s}/x' and --vcd '{s}/x' name the same file"},
        {"opterm-sim",
         {"run", "--gif", "{s}/a", "--vcd", "{s}/a"},
         2,
         "opterm-sim run: --vcd '{s}/a' and --gif '{s}/a' name the same file"},
        {"opterm-sim",
         {"run", "--png", "{s}/p.png", "--vcd", "{s}/t.vcd", "--gtkw", "{s}/dir/../p.png"},
         2,
         "opterm-sim run: --png '{s}/p.png' and --gtkw '{s}/dir/../p.png' name the same file"},
        {"opterm-emu",
         {"run", "{elf}", "--vcd", "{s}/flash.bin", "--flash-image", "{s}/flash.bin"},
         2,
         "opterm-emu run: --flash-image '{s}/flash.bin' and --vcd '{s}/flash.bin' name the same "
         "file"},
        {"opterm-sim",
         {"run", "--png", "{s}/in.bin", "--uart-in", "{s}/in.bin"},
         2,
         "opterm-sim run: --uart-in '{s}/in.bin' and --png '{s}/in.bin' name the same file"},
        {"opterm-sim",
         {"call", "--png", "{s}/in.bin", "--uart-in", "{s}/in.bin", "bcd2bin", "1"},
         2,
         "opterm-sim call: --png '{s}/in.bin' and --uart-in '{s}/in.bin' name the same file"},
        {"opterm-emu",
         {"call", "{elf}", "--vcd", "{s}/ops.txt", "--script", "{s}/ops.txt"},
         2,
         "opterm-emu call: --vcd '{s}/ops.txt' and --script '{s}/ops.txt' name the same file"},
        {"opterm-emu",
         {"run", "{elf}", "--png", "{s}/s.bin", "--save-state", "{s}/s.bin"},
         2,
         "opterm-emu run: --save-state '{s}/s.bin' and --png '{s}/s.bin' name the same file"},
        {"opterm-sim",
         {"call", "--load-state", "{s}/s.bin", "--save-state", "{s}/s.bin", "bcd2bin", "1"},
         2,
         "opterm-sim call: --load-state '{s}/s.bin' and --save-state '{s}/s.bin' name the same "
         "file"},
        {"opterm-sim",
         {"run", "--record", "{s}/in.bin", "--uart-in", "{s}/in.bin"},
         2,
         "opterm-sim run: --uart-in '{s}/in.bin' and --record '{s}/in.bin' name the same file"},
        {"opterm-sim",
         {"run", "--frames", "{s}/fr", "--gif", "{s}/fr/anim.gif"},
         2,
         "opterm-sim run: --gif '{s}/fr/anim.gif' lies in the folder of --frames '{s}/fr', which "
         "holds that option's files alone"},
        {"opterm-sim",
         {"run", "--frames", "{s}/fr", "--png", "{s}/fr"},
         2,
         "opterm-sim run: --png '{s}/fr' and --frames '{s}/fr' name the same path, a file for "
         "one and a folder for the other"},
        {"opterm-sim",
         {"screens", "--out", "{s}/d", "--vcd", "{s}/d/screen-01.png"},
         2,
         "opterm-sim screens: --vcd '{s}/d/screen-01.png' is where --out writes 'screen-01.png'"},
        {"opterm-emu",
         {"screens", "{s}/copy.elf", "--out", "{s}/d", "--gif", "{s}/d/contact-sheet.png"},
         2,
         "opterm-emu screens: --gif '{s}/d/contact-sheet.png' is where --out writes "
         "'contact-sheet.png'"},
        {"opterm-sim",
         {"call", "--png", "{s}/hard.bin", "--fram-image", "{s}/image.bin", "bcd2bin", "1"},
         2,
         "opterm-sim call: --fram-image '{s}/image.bin' and --png '{s}/hard.bin' name the same "
         "file"},
        {"opterm-emu",
         {"call", "{s}/copy.elf", "--vcd", "{s}/dirlink/../copy.elf", "bcd2bin", "1"},
         2,
         "opterm-emu call: the image '{s}/copy.elf' and --vcd '{s}/dirlink/../copy.elf' name the "
         "same file"},
        {"opterm-emu",
         {"run", "{s}/copy.elf", "--uart-in", "{s}/in.bin", "--png", "{s}/copy.elf"},
         2,
         "opterm-emu run: the image '{s}/copy.elf' and --png '{s}/copy.elf' name the same file"},
        {"opterm-emu",
         {"screen", "{s}/copy.elf", "2", "--png", "{s}/copy.elf"},
         2,
         "opterm-emu screen: the image '{s}/copy.elf' and --png '{s}/copy.elf' name the same "
         "file"},
        {"opterm-budget",
         {"{s}/copy.elf", "--write-cycle-budgets", "{s}/copy.elf"},
         2,
         "opterm-budget: the image '{s}/copy.elf' and --write-cycle-budgets '{s}/copy.elf' name "
         "the same file"},
        {"opterm-budget",
         {"{s}/copy.elf", "--call-graphs", "{s}/dir", "--write-cycle-budgets", "{s}/dir/c.ci"},
         2,
         "opterm-budget: --write-cycle-budgets '{s}/dir/c.ci' lies in --call-graphs '{s}/dir', "
         "whose *.ci files the command reads"},
        {"opterm-sim",
         {"run", "--png", "{s}/newdir/"},
         1,
         "opterm-sim run: --png: {s}/newdir/ ends in '/', which names a folder, not a file"},
        {"opterm-sim",
         {"run", "--png", "{s}/p.png", "--vcd", "{s}/vdir/"},
         1,
         "opterm-sim run: --vcd: {s}/vdir/ ends in '/', which names a folder, not a file"},
        {"opterm-emu",
         {"run", "{elf}", "--png", "{s}/p.png", "--gif", "{s}/anim/"},
         1,
         "opterm-emu run: --gif: {s}/anim/ ends in '/', which names a folder, not a file"},
        {"opterm-sim", {"run", "--png", "{s}/new/" + aaa + ".png"}, 1, ""},
        {"opterm-sim",
         {"run", "--png", "{s}/p.png", "--frames", "{s}/loop1/frames"},
         1,
         "opterm-sim run: --frames: {s}/loop1/frames: Too many levels of symbolic links"},
        {"opterm-sim",
         {"text", "HI", "--png", "{s}/loop2"},
         1,
         "opterm-sim text: --png: {s}/loop2: Too many levels of symbolic links"},
        {"opterm-sim",
         {"run", "--png", "{s}/p.png", "--vcd", "{s}/fifo"},
         1,
         "opterm-sim run: --vcd: {s}/fifo is not a plain file (a FIFO, a device or a socket): an "
         "output is written whole as a new file in its place"},
        {"opterm-emu",
         {"screen", "{s}/copy.elf", "3", "--png", "{s}/fifo"},
         1,
         "opterm-emu screen: --png: {s}/fifo is not a plain file (a FIFO, a device or a socket): "
         "an output is written whole as a new file in its place"},
        {"opterm-sim",
         {"fonts", "--png", "{s}/fonts/"},
         1,
         "opterm-sim fonts: --png: {s}/fonts/ ends in '/', which names a folder, not a file"},
        {"opterm-sim", {"screen", "2", "--png", "{s}/" + aaa}, 1, ""},
    };
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    const PathsFolder folder;
    const auto before = listing(folder.path());
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            // cppcheck-suppress useStlAlgorithm ; reads better than transform with a back_inserter
            args.push_back(arg == "{elf}" ? emu_test::target_image() : folder.put(arg));
        }
        SCOPED_TRACE(std::string(c.program) + " " + args.front());
        const test_support::CommandOutcome outcome = run_program(c.program, args);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        if (*c.line != '\0') {
            EXPECT_EQ(outcome.err, folder.put(c.line) + "\n");
        } else {
            EXPECT_NE(outcome.err.find("bytes long, longer than"), std::string::npos)
                << outcome.err;
        }
        EXPECT_EQ(listing(folder.path()), before) << "made or changed nothing";
    }
}

}  // namespace
