#include "tools/opterm-emu/gdb_record.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace opterm_emu {

namespace {

using Entry = board_setup::OutsideInput;
using Event = gdb_server::SessionEvent;

// Each event of the session and the record's entry that keeps it.
constexpr std::pair<Event::Kind, Entry::Kind> kKinds[] = {
    {Event::Kind::MemoryWrite, Entry::Kind::DebuggerMemory},
    {Event::Kind::RegisterWrite, Entry::Kind::DebuggerRegister},
    {Event::Kind::RegistersWrite, Entry::Kind::DebuggerRegisters},
    {Event::Kind::Reset, Entry::Kind::DebuggerReset},
    {Event::Kind::Halt, Entry::Kind::DebuggerHalt},
    {Event::Kind::Detach, Entry::Kind::DebuggerDetach},
    {Event::Kind::Kill, Entry::Kind::DebuggerKill}};

Entry::Kind entry_kind(Event::Kind kind) {
    const auto* found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                     [kind](const auto& pair) { return pair.first == kind; });
    return found == std::end(kKinds) ? Entry::Kind::DebuggerHalt : found->second;
}

// Only a debugger's entries are given here (the record's other inputs are the board's).
Event::Kind event_kind(Entry::Kind kind) {
    const auto* found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                     [kind](const auto& pair) { return pair.second == kind; });
    return found == std::end(kKinds) ? Event::Kind::Halt : found->first;
}

}  // namespace

gdb_server::SessionRecorder record_session(board_setup::InputRecorder& recorder,
                                           const emulator::Emulator& emulator,
                                           const sim::Board& board) {
    return [&recorder, &emulator, &board](const Event& event) {
        Entry entry;
        entry.kind = entry_kind(event.kind);
        entry.instructions = emulator.instructions();
        entry.place = event.place;
        entry.bytes = event.bytes;
        entry.cause = event.why;
        recorder.debugger(board, std::move(entry));
    };
}

GdbReplayEnd replay_gdb_entries(emulator::Emulator& emulator, sim::Board& board,
                                const std::vector<board_setup::OutsideInput>& entries,
                                std::optional<std::uint32_t> finish_at) {
    // Each piece ends at its entry's cycle at once; the run's own finish comes after the last.
    const emulator::RunFinish at_once{finish_at, 0};
    // A run that ends early (a stop requested, a fault) still takes the entries of the place it
    // ended at: a recorded stop and a write at one halt come in either order.
    std::optional<emulator::RunEnd> ended;
    for (const Entry& entry : entries) {
        const Event event{event_kind(entry.kind), entry.place, entry.bytes, entry.cause};
        if (!gdb_server::changes_image(event) && event.kind != Event::Kind::Kill) {
            continue;  // a halt or a detach: the board goes on as though none had been
        }
        const bool at_place =
            board.clock.now() == entry.cycle && emulator.instructions() == entry.instructions;
        if (ended && !at_place) {
            return {*ended, ""};
        }
        if (!ended && board.clock.now() < entry.cycle) {
            if (const emulator::RunEnd end = emulator.run_until(entry.cycle, at_once);
                end != emulator::RunEnd::Deadline) {
                ended = end;
            }
        }
        if (board.clock.now() != entry.cycle || emulator.instructions() != entry.instructions) {
            if (ended) {
                return {*ended, ""};
            }
            return {emulator::RunEnd::Deadline,
                    "the GDB entry at cycle " + std::to_string(entry.cycle) + ", instruction " +
                        std::to_string(entry.instructions) +
                        " is not on this run's way (it stands at cycle " +
                        std::to_string(board.clock.now()) + ", instruction " +
                        std::to_string(emulator.instructions()) +
                        "): the record is of another run; its remaining entries are not applied"};
        }
        if (event.kind == Event::Kind::Kill) {
            return {ended.value_or(emulator::RunEnd::Interrupted), ""};
        }
        gdb_server::replay_session_event(event, emulator, board);
    }
    return {ended.value_or(emulator::RunEnd::Deadline), ""};
}

}  // namespace opterm_emu
