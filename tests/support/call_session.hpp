// The `call` command of opterm-sim and opterm-emu run in-process, for the tests of what a session
// of calls prints and leaves behind: each result line without its simulated time, and a fixture
// with a folder of the test's own for memory image and picture files.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/scratch_folder.hpp"

namespace test_support {

// The lines a call session prints, each without the simulated time that ends it ("  (1.234 ms)").
inline std::vector<std::string> call_results(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line.substr(0, line.find("  (")));
    }
    return lines;
}

// `call` with `words` after it, run by a tool's main.
inline CommandOutcome run_call(CommandMain main, const std::vector<std::string>& words) {
    std::vector<std::string> args = {"call"};
    args.insert(args.end(), words.begin(), words.end());
    return run_command(main, args);
}

class CallCommandTest : public ::testing::Test {
  protected:
    // `main` is the tool's; `prefix` names the scratch folder.
    CallCommandTest(CommandMain main, const std::string& prefix) : dir(prefix), main_(main) {}

    // Runs `call` with `words`; `out` and `err` keep what it printed. Its exit status.
    int call(const std::vector<std::string>& words) {
        const CommandOutcome outcome = run_call(main_, words);
        out = outcome.out;
        err = outcome.err;
        return outcome.status;
    }
    std::vector<std::string> results() const { return call_results(out); }

    ScratchFolder dir;
    std::string out, err;

  private:
    CommandMain main_;
};

}  // namespace test_support
