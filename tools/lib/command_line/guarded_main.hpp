// The last resort of a tool's main: an exception that escapes every command (a fault of the tool,
// not of the user's input, which the commands refuse themselves) ends the tool with one line
// "PROGRAM: WHAT" and ExitStatus::Failed instead of an abort.
#pragma once

#include <algorithm>
#include <exception>
#include <iostream>
#include <ostream>
#include <string>
#include <string_view>

#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/command_line/standard_output.hpp"

namespace command_line {

template <typename Body>
int guarded_main(std::string_view program, std::ostream& err, Body&& body) noexcept {
    std::string what;
    try {
        return body();
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "stopped by an unexpected error";
    }
    try {
        std::replace(what.begin(), what.end(), '\n', ' ');
        err << program << ": " << what << "\n";
        err.flush();
    } catch (...) {  // nothing is left to report it with
    }
    return exit_code(ExitStatus::Failed);
}

// A tool's main: `body(out, err)` guarded as above, printing on standard output through
// StandardOutput, so that a write to it that fails ends the tool with one line and exit status 1
// (standard_output.hpp). Made before anything else, so that no file the tool opens can land on a
// standard descriptor it was started without.
template <typename Body>
int tool_main(std::string_view program, Body&& body) noexcept {
    StandardOutput standard_output;
    const int code =
        guarded_main(program, std::cerr, [&] { return body(standard_output.stream(), std::cerr); });
    std::string unwritten;
    try {
        unwritten = standard_output.finish();
    } catch (...) {  // a stream of ours throws nothing; nothing would be left to report it with
    }
    return with_standard_output(program, std::cerr, code, unwritten);
}

}  // namespace command_line
