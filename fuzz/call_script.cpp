// The call monitor's script reader (`call --script -`) on any bytes as standard input: it either
// refuses with one line naming the script (and the line, for a line that is no call), or gives the
// calls of its lines, in order: the same calls as the script's lines, comments cut, joined with
// commas on a command line.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "tools/lib/call_monitor/call_parsing.hpp"

namespace {

// The words of the script's calls as a command line: each line's words, comments cut, the lines
// with calls joined by commas.
command_line::Args command_line_of(const std::string& script) {
    command_line::Args words;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream split(line.substr(0, line.find('#')));
        std::vector<std::string> line_words;
        for (std::string word; split >> word;) {
            line_words.push_back(word);
        }
        if (line_words.empty()) {
            continue;
        }
        if (!words.empty()) {
            words.emplace_back(",");
        }
        words.insert(words.end(), line_words.begin(), line_words.end());
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    call_monitor::CallOptions options;
    options.script = "-";
    std::istringstream input(script);
    std::string error;
    const command_line::ExitStatus status = call_monitor::load_call_script(options, input, error);
    if (status != command_line::ExitStatus::Success) {
        fuzz::check(status == command_line::ExitStatus::BadArguments,
                    "a script from standard input is refused as bad arguments, never unread");
        fuzz::check(error.rfind("--script", 0) == 0, "a refusal names the script");
        fuzz::check(error.find('\n') == std::string::npos, "a refusal is one line");
        fuzz::check(options.calls.empty() || error.find("standard input:") != std::string::npos,
                    "a refusal after some calls names the line");
        return 0;
    }
    fuzz::check(!options.calls.empty(), "an accepted script calls something");
    std::string again_error;
    const auto again = call_monitor::parse_call(command_line_of(script), again_error);
    fuzz::check(again.has_value(), "the script's lines are a call line");
    fuzz::check(again->calls.size() == options.calls.size(), "one call per call of the script");
    for (std::size_t i = 0; i < options.calls.size(); ++i) {
        fuzz::check(again->calls[i].operation == options.calls[i].operation &&
                        again->calls[i].arguments == options.calls[i].arguments,
                    "the script's calls are the command line's, in order");
    }
    return 0;
}
