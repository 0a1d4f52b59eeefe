#include "tools/lib/board_state/image_state.hpp"

#include <array>

#include "tools/lib/emulator/memory_map.hpp"

namespace board_state {

StateIdentity image_identity(emulator::Emulator& emulator) {
    std::vector<std::uint8_t> flash(emulator::memory::kFlashSize);
    emulator.cpu().read(emulator::memory::kFlashBase, flash);
    const std::array<LoadablePiece, 1> pieces = {
        LoadablePiece{emulator::memory::kFlashBase, flash}};
    return StateIdentity{kEmulatorRunner, image_fingerprint(pieces), board_fingerprint()};
}

SavedState capture(emulator::Emulator& emulator, sim::Board& board) {
    return SavedState{board.clock.now(), emulator.save_state(), board.save_state()};
}

bool restore(const SavedState& state, emulator::Emulator& emulator, sim::Board& board) {
    // The board's part is tried whole before anything changes (Board::load_state); the
    // processor's is checked the same way, and goes in only once the board's is known to fit.
    const std::vector<std::uint8_t> processor_before = emulator.save_state();
    if (!emulator.load_state(state.processor)) {
        return false;
    }
    if (!board.load_state(state.board)) {
        emulator.load_state(processor_before);
        return false;
    }
    return true;
}

std::string save_image_state(const std::string& path, emulator::Emulator& emulator,
                             sim::Board& board) {
    return write_state_file(path, image_identity(emulator), capture(emulator, board));
}

std::string load_image_state(const std::string& path, emulator::Emulator& emulator,
                             sim::Board& board, Refusal& refusal) {
    std::string error;
    const auto state = read_state_file(path, image_identity(emulator), error, refusal);
    if (!state) {
        return error;
    }
    if (!restore(*state, emulator, board)) {
        refusal = Refusal::NotThisState;
        return "'" + path + "': damaged: its parts are not a state of this board";
    }
    return "";
}

}  // namespace board_state
