#include "tools/lib/gdb_server/reverse_history.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace gdb_server {

namespace {

// How far before the stop a backward step first looks for the stop before it; widened when the
// step before was longer (a division, an exception entry, a busy wait jumped over).
constexpr std::uint64_t kFirstMargin = 64;

}  // namespace

std::optional<std::uint64_t> ReverseHistory::kept_before(std::uint64_t cycle) const {
    auto after = states_.lower_bound(cycle);
    if (after == states_.begin()) {
        return std::nullopt;
    }
    return std::prev(after)->first;
}

std::uint64_t ReverseHistory::next_due() const {
    const std::uint64_t now = board_.clock.now();
    const auto before = kept_before(now + 1);
    return before ? std::max(now, *before + kInterval) : now;
}

void ReverseHistory::note(bool always) {
    const std::uint64_t now = board_.clock.now();
    const auto before = kept_before(now + 1);
    if (always || !before || now >= *before + kInterval) {
        keep(now);
    }
}

void ReverseHistory::rewrite_from_now() {
    const std::uint64_t now = board_.clock.now();
    for (auto it = states_.lower_bound(now); it != states_.end();) {
        it = drop(it);
    }
    keep(now);
}

void ReverseHistory::restart() {
    states_.clear();
    bytes_ = 0;
    keep(board_.clock.now());
}

void ReverseHistory::keep(std::uint64_t cycle) {
    const auto before = kept_before(cycle);
    std::size_t added = 0;
    State state = capture(before ? &states_.at(*before) : nullptr, added);
    if (const auto same = states_.find(cycle); same != states_.end()) {
        drop(same);
    }
    states_.emplace(cycle, std::move(state));
    bytes_ += added;
    while (bytes_ > kBudgetBytes && states_.size() > 2) {
        thin();
    }
}

ReverseHistory::State ReverseHistory::capture(const State* previous, std::size_t& added) const {
    State state;
    state.processor = emulator_.save_state();
    const std::vector<std::uint8_t> board = board_.save_state();
    state.board_bytes = board.size();
    added = state.processor.size();
    // Blocks equal to those of the state before are shared with it.
    for (std::size_t at = 0, index = 0; at < board.size(); at += kBlockBytes, ++index) {
        const std::size_t length = std::min(kBlockBytes, board.size() - at);
        const auto first = board.begin() + static_cast<std::ptrdiff_t>(at);
        if (previous != nullptr && index < previous->blocks.size() &&
            previous->blocks[index]->size() == length &&
            std::equal(first, first + static_cast<std::ptrdiff_t>(length),
                       previous->blocks[index]->begin())) {
            state.blocks.push_back(previous->blocks[index]);
            continue;
        }
        state.blocks.push_back(
            std::make_shared<const Block>(first, first + static_cast<std::ptrdiff_t>(length)));
        added += length;
    }
    return state;
}

std::map<std::uint64_t, ReverseHistory::State>::iterator ReverseHistory::drop(
    std::map<std::uint64_t, State>::iterator it) {
    // Its own blocks go with it; those it shares stay with the others.
    const std::size_t freed = std::accumulate(
        it->second.blocks.begin(), it->second.blocks.end(), it->second.processor.size(),
        [](std::size_t sum, const std::shared_ptr<const Block>& block) {
            return sum + (block.use_count() == 1 ? block->size() : 0);
        });
    bytes_ -= std::min(bytes_, freed);
    return states_.erase(it);
}

void ReverseHistory::thin() {
    // Every other state of the older half goes; the oldest stays, the history's beginning. A
    // block that a dropped state shared stays with those that share it.
    const std::size_t older = std::max<std::size_t>(states_.size() / 2, 2);
    auto it = std::next(states_.begin());
    for (std::size_t i = 1; i < older && it != states_.end(); ++i) {
        it = i % 2 == 1 ? drop(it) : std::next(it);
    }
}

void ReverseHistory::restore(std::uint64_t cycle) {
    put_back(states_.at(cycle));
}

void ReverseHistory::put_back(const State& state) {
    // Runs under GDB execute every busy wait's passes (the debugger looks at each instruction):
    // so do their replays.
    emulator_.set_attention([] { return false; });
    std::vector<std::uint8_t> board;
    board.reserve(state.board_bytes);
    for (const auto& block : state.blocks) {
        board.insert(board.end(), block->begin(), block->end());
    }
    // The states were made by this board and emulator: they always fit.
    emulator_.load_state(state.processor);
    board_.load_state(board);
}

void ReverseHistory::replay_to(std::uint64_t from, std::uint64_t cycle) {
    points_.debug_points(false);
    restore(from);
    run_to(cycle);
}

void ReverseHistory::run_to(std::uint64_t cycle) {
    if (cycle > board_.clock.now()) {
        emulator_.run_on_until(cycle, {finish_.finish_at, 0});
    }
}

ReverseHistory::Arrival ReverseHistory::step_back() {
    const std::uint64_t now = board_.clock.now();
    const auto from = kept_before(now);
    if (!from) {
        return {true, std::nullopt};
    }
    // Replays run as the first run did, instruction after instruction, never in single steps
    // (which the engine takes through an IT block differently): the stop before now is the
    // first stop at or after the latest cycle d from which a replay stops short of now. The
    // replays start from a state taken shortly before.
    for (std::uint64_t margin = kFirstMargin;; margin *= 8) {
        const std::uint64_t start = now - *from > margin ? now - margin : *from;
        replay_to(*from, start);
        if (board_.clock.now() >= now) {
            continue;  // the step before the stop began before `start`
        }
        std::size_t unused = 0;
        const State near = capture(nullptr, unused);
        const std::uint64_t near_cycle = board_.clock.now();
        for (std::uint64_t d = now - 1;; --d) {
            put_back(near);
            run_to(d);
            if (board_.clock.now() < now || d <= near_cycle) {
                break;
            }
        }
        points_.debug_points(true);
        return {};
    }
}

ReverseHistory::Arrival ReverseHistory::continue_back() {
    const std::uint64_t now = board_.clock.now();
    std::uint64_t segment_end = now;
    for (auto from = kept_before(now); from; segment_end = *from, from = kept_before(*from)) {
        points_.debug_points(true);
        restore(*from);
        std::optional<std::pair<std::uint64_t, emulator::DebugStop>> found;
        emulator::RunEnd end = emulator_.run_on_until(segment_end, {finish_.finish_at, 0});
        while (end == emulator::RunEnd::DebugStop && board_.clock.now() < segment_end) {
            found = std::pair{board_.clock.now(), emulator_.debug_stop()};
            end = emulator_.run_until(segment_end, {finish_.finish_at, 0});
        }
        if (!found) {
            continue;
        }
        // A watchpoint's stop is reported after the access, as forwards: GDB steps back over the
        // instruction that made it itself.
        replay_to(*from, found->first);
        points_.debug_points(true);
        return {false, found->second};
    }
    points_.debug_points(false);
    restore(states_.begin()->first);
    points_.debug_points(true);
    return {true, std::nullopt};
}

}  // namespace gdb_server
