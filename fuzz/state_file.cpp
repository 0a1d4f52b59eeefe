// A state file as the user hands it to --load-state or monitor load: board_state::decode_state on
// any bytes, and the board's part of a state (sim::Board::load_state) on any bytes, since a file
// whose checksum was made good may carry anything. Facts checked: a refusal is one line; an
// accepted file encodes again to the very bytes; a board refuses bytes that are no state and is
// then as it was, and one that takes them saves them again unchanged.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "sim/board/board.hpp"
#include "tools/lib/board_state/state_file.hpp"

namespace {

const board_state::StateIdentity kIdentity{"opterm-emu", 0x0123456789ABCDEFull, 0x42};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    const auto state = board_state::decode_state(bytes, kIdentity, error);
    if (state) {
        fuzz::check(board_state::encode_state(kIdentity, *state) ==
                        std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                    "an accepted state encodes again to its bytes");
    } else {
        fuzz::check(!error.empty() && error.find('\n') == std::string::npos,
                    "a refusal is one line");
    }

    static const auto board = std::make_unique<sim::Board>();
    static const std::vector<std::uint8_t> fresh = board->save_state();
    if (board->load_state(bytes)) {
        fuzz::check(board->save_state() == std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                    "a state the board took saves again unchanged");
        fuzz::check(board->load_state(fresh), "the fresh state goes back");
    }
    fuzz::check(board->save_state() == fresh, "a refused state leaves the board as it was");
    return 0;
}
