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

std::string ImageProcessorState::save(std::vector<std::uint8_t>& part) {
    part = emulator_.save_state();
    return "";
}

bool ImageProcessorState::load(std::span<const std::uint8_t> part) {
    return emulator_.load_state(part);
}

std::string save_image_state(const std::string& path, emulator::Emulator& emulator,
                             sim::Board& board) {
    ImageProcessorState processor(emulator);
    return save_state(path, processor, board);
}

std::string load_image_state(const std::string& path, emulator::Emulator& emulator,
                             sim::Board& board, Refusal& refusal) {
    ImageProcessorState processor(emulator);
    return load_state(path, processor, board, refusal);
}

}  // namespace board_state
