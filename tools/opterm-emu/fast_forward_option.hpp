// `--no-fast-forward`, taken out of a command's arguments before the options the runners share are
// parsed: every pass of the image's busy waits executes instead of being jumped over
// (emulator::Emulator::set_fast_forward).
#pragma once

#include <string>
#include <vector>

namespace opterm_emu {

// Removes every --no-fast-forward from `args`; true when fast-forward stays on (none was given).
bool take_fast_forward_option(std::vector<std::string>& args);

}  // namespace opterm_emu
