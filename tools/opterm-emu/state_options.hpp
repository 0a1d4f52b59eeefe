// --save-state FILE[@S] and --load-state FILE of run, call and screens, as both runners take them
// (tools/lib/board_state/state_options.hpp), under the names opterm-emu's commands use.
#pragma once

#include "tools/lib/board_state/state_options.hpp"

namespace opterm_emu {

using board_state::StateOptions;
using board_state::take_state_options;

}  // namespace opterm_emu
