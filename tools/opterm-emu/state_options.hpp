// --save-state FILE[@S] and --load-state FILE of run, call and screens: the board's and the
// processor's whole state written to a file at a simulated second (or at the end), and a run that
// starts from such a file instead of reset (docs/snapshots.md).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace opterm_emu {

struct StateOptions {
    std::optional<std::string> load;
    std::optional<std::string> save;
    std::optional<double> save_at;  // the simulated second; none: at the end of the run
};

// Takes the state options out of `args`; false with `error` on a bad one (a missing or empty file
// name, a second that is no number above 0).
bool take_state_options(std::vector<std::string>& args, StateOptions& options, std::string& error);

}  // namespace opterm_emu
