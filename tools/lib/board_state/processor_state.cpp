#include "tools/lib/board_state/processor_state.hpp"

namespace board_state {

std::string save_state(const std::string& path, ProcessorState& processor, sim::Board& board) {
    SavedState state{board.clock.now(), {}, {}};
    if (std::string refused = processor.save(state.processor); !refused.empty()) {
        return refused;
    }
    state.board = board.save_state();
    return write_state_file(path, processor.identity(), state);
}

std::string load_state(const std::string& path, ProcessorState& processor, sim::Board& board,
                       Refusal& refusal) {
    std::string error;
    const auto state = read_state_file(path, processor.identity(), error, refusal);
    if (!state) {
        return error;
    }
    // Board::load_state tries its part whole before anything changes; the processor's part goes
    // in only once the board's is known to fit, and the board is put back when it does not.
    const std::vector<std::uint8_t> board_before = board.save_state();
    if (board.load_state(state->board) && processor.load(state->processor)) {
        return "";
    }
    board.load_state(board_before);
    refusal = Refusal::NotThisState;
    return "'" + path + "': damaged: its parts are not a state of this board";
}

}  // namespace board_state
