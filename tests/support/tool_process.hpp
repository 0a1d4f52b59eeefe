// A tool of the build run as a process of its own, to its end: its exit status and both output
// streams, for tests of what the real program does with its command line (standard input,
// --version, the grammar of options) rather than what one of its commands returns in-process.
#pragma once

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/spawned_tool.hpp"

namespace test_support {

// Runs OPTERM_BIN_DIR/`tool` with `args` and `in` as its standard input; its output streams are
// caught in files under `captures` (a folder of the test's own, apart from the files it checks).
// The status is the exit code, or -1 when it could not be started or was ended by a signal.
inline CommandOutcome run_tool_process(const std::string& tool,
                                       const std::vector<std::string>& args,
                                       const std::filesystem::path& captures,
                                       const std::filesystem::path& in = "/dev/null") {
    const std::filesystem::path out = captures / (tool + ".out");
    const std::filesystem::path err = captures / (tool + ".err");
    CommandOutcome outcome;
    {
        SpawnedTool process(std::filesystem::path(OPTERM_BIN_DIR) / tool, args, out, err, in);
        if (!process.started()) {
            return outcome;
        }
        const int status = process.wait();
        outcome.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    outcome.out = file_text(out);
    outcome.err = file_text(err);
    return outcome;
}

}  // namespace test_support
