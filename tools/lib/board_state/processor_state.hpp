// The processor's side of a saved state, whichever runner holds the firmware: the real image in
// the emulator (image_state.hpp) or the firmware compiled into the host program (opterm-sim). The
// state file holds its part beside the board's, named by the identity it gives.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/board/board.hpp"
#include "tools/lib/board_state/state_file.hpp"

namespace board_state {

class ProcessorState {
  public:
    virtual ~ProcessorState() = default;

    // What a state of this firmware on this board belongs to.
    virtual StateIdentity identity() = 0;
    // The processor's part now in `part`; "" or why it cannot be saved now.
    virtual std::string save(std::vector<std::uint8_t>& part) = 0;
    // Puts a part back; false, with nothing changed, when it is not one of this processor's.
    virtual bool load(std::span<const std::uint8_t> part) = 0;
};

// Saves the processor's and the board's state now to `path`; "" or why not.
std::string save_state(const std::string& path, ProcessorState& processor, sim::Board& board);

// Reads `path` and puts its state back into both, the board's part tried whole before the
// processor's goes in; "" or why not (one line naming the file, nothing changed), with `refusal`
// saying whether the file could not be read or is not a state of this firmware and board.
std::string load_state(const std::string& path, ProcessorState& processor, sim::Board& board,
                       Refusal& refusal);

}  // namespace board_state
