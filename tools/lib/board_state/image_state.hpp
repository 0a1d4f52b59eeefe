// The state of the real image on its board, as opterm-emu saves it: the processor's part from the
// emulator, the board's from the board, named by the image's flash contents.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/board/board.hpp"
#include "tools/lib/board_state/processor_state.hpp"
#include "tools/lib/board_state/state_file.hpp"
#include "tools/lib/emulator/emulator.hpp"

namespace board_state {

// The runner's name in the files it writes.
inline constexpr const char* kEmulatorRunner = "opterm-emu";

// Why a run, or GDB, does not take a state that `call` saved: the processor rests at the call's
// return address (emulator::Emulator::rests_after_call), where only another call goes on.
inline constexpr const char* kSavedBetweenCalls =
    "was saved between the operations of call: it goes on with call --load-state FILE OP ..., "
    "not with a run";

// What a state of the image loaded in `emulator` belongs to: the flash as the image filled it.
StateIdentity image_identity(emulator::Emulator& emulator);

// The emulator's registers, SRAM and run as the processor's part of a state.
class ImageProcessorState final : public ProcessorState {
  public:
    explicit ImageProcessorState(emulator::Emulator& emulator) : emulator_(emulator) {}
    StateIdentity identity() override { return image_identity(emulator_); }
    std::string save(std::vector<std::uint8_t>& part) override;
    bool load(std::span<const std::uint8_t> part) override;

  private:
    emulator::Emulator& emulator_;
};

// Saves the state now to `path`; "" or why not.
std::string save_image_state(const std::string& path, emulator::Emulator& emulator,
                             sim::Board& board);
// Reads `path` and puts its state back; "" or why not (one line naming the file), with `refusal`
// saying whether the file could not be read or is not a state of this image and board.
std::string load_image_state(const std::string& path, emulator::Emulator& emulator,
                             sim::Board& board, Refusal& refusal);

}  // namespace board_state
