// `screens --compare DIR [--update]` of both runners: each screen's picture against its golden
// DIR/screen-NN.png, a line for each that differs or has no golden, their difference pictures on
// one contact sheet, and exit status 1 on any difference; with --update the goldens written from
// the pictures instead.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/pictures/contact_sheet.hpp"

namespace run_sequence {

struct CompareRequest {
    std::optional<std::string> dir;  // --compare DIR
    bool update = false;             // --update
};

// Before the run, changing nothing: "" when the request can be carried out, else why not
// (--update without --compare; a folder that is not there, unless --update makes it).
std::string compare_problem(const CompareRequest& request);

// The pictures (numbered by screen) against the goldens; the evidence and the sheet of
// differences go into `out_dir`. Success when every screen matches (or the goldens were written),
// Failed on any difference or missing golden, or when a picture cannot be read or written.
command_line::ExitStatus compare_screens(const std::vector<pictures::Picture>& shots,
                                         const CompareRequest& request, const std::string& out_dir,
                                         std::string_view program, std::ostream& out,
                                         std::ostream& err);

}  // namespace run_sequence
