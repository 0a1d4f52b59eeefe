// The host-built firmware's state, between two of its steps: the firmware_ram section (every
// firmware variable, firmware_ram.hpp) as the processor's part of a state file, beside the board's.
// In the middle of a step the firmware's state is also the host's stack and registers, which no
// state holds, so a state is saved and loaded only between steps (docs/snapshots.md).
//
// The part: whether the firmware has been reset (u8), then the section's bytes with each variable
// of kFirmwarePointers holding its address as an offset from the load address of the module that
// holds the firmware (the program, or the Python extension), or all ones for a null pointer. The
// identity names that module's file, so a state is read back only by the same build of the same
// module.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/lib/board_state/processor_state.hpp"

namespace opterm_sim {

// The runner's name in the files it writes.
inline constexpr const char* kHostRunner = "opterm-sim";

class HostFirmwareState final : public board_state::ProcessorState {
  public:
    // `reset_done`: the firmware's variables were zeroed and the system clock set up, as `call`
    // does first; a state that was saved before that is loaded with it unset.
    explicit HostFirmwareState(bool reset_done) : reset_done_(reset_done) {}

    board_state::StateIdentity identity() override;
    std::string save(std::vector<std::uint8_t>& part) override;
    bool load(std::span<const std::uint8_t> part) override;

    bool reset_done() const { return reset_done_; }
    void set_reset_done(bool done) { reset_done_ = done; }

  private:
    bool reset_done_;
};

}  // namespace opterm_sim
