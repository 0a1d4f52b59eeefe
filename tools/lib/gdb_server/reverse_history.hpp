// GDB's reverse execution on the emulated image: states of the board and the processor kept every
// kInterval cycles while the image runs forward under GDB, and any earlier moment reached again by
// putting the last state before it back and running forward to it. The run is deterministic, so
// the replay passes through the very states the first run did.
//
// A moment is the clock's cycle at a stop between instructions: every instruction costs at least a
// cycle, and so does an exception's entry, so two stops never share a cycle.
//
// Memory: a state's board part is kept in blocks of kBlockBytes, and a block that did not change
// since the state before is shared with it (the 4 MB flash, the panel between repaints), so that
// a state costs the processor's part (some 33 kB) and what changed. Past kBudgetBytes the oldest
// half of the states is thinned to every other one, so that recent history stays dense.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "sim/board/board.hpp"
#include "tools/lib/emulator/emulator.hpp"

namespace gdb_server {

// Switches the debugger's breakpoints and watchpoints on the emulator off (for a replay that must
// reach its moment) and on again (to look for where they stop a run).
class DebugPointSwitch {
  public:
    virtual void debug_points(bool on) = 0;

  protected:
    ~DebugPointSwitch() = default;
};

class ReverseHistory {
  public:
    static constexpr std::uint64_t kInterval = 500'000;  // cycles: 31.25 ms of simulated time
    static constexpr std::size_t kBlockBytes = 4096;
    static constexpr std::size_t kBudgetBytes = std::size_t{512} << 20;

    // `finish` is the run's finish point: replays keep the emulator's look at it as the first
    // run kept it.
    ReverseHistory(emulator::Emulator& emulator, sim::Board& board, emulator::RunFinish finish,
                   DebugPointSwitch& points)
        : emulator_(emulator), board_(board), finish_(finish), points_(points) {}

    // Keeps the state now if none is kept within kInterval before it (a stop of a forward run),
    // or, with `always`, whatever was kept before (the end of a single step: the engine takes
    // some steps as a run does not, so a replay never runs through one).
    void note(bool always = false);
    // The cycle up to which a forward run may go before the next state is due.
    std::uint64_t next_due() const;
    // The state now replaces the history after it (GDB changed a register or memory, or a state
    // was loaded): states after now are dropped and the state now is kept.
    void rewrite_from_now();
    // Forgets everything (a reset of the processor), then keeps the state now.
    void restart();

    // What a backward step or continue found.
    struct Arrival {
        bool at_beginning = false;  // nothing earlier is kept: the run stands at the oldest state
        std::optional<emulator::DebugStop> stop;  // the breakpoint or watchpoint that stopped it
    };
    // Back to the stop before the instruction (or exception entry) that led to now.
    Arrival step_back();
    // Back to the latest stop before now at a breakpoint or watchpoint of the emulator's, or to
    // the oldest state kept.
    Arrival continue_back();

    std::size_t states() const { return states_.size(); }
    std::size_t bytes() const { return bytes_; }

  private:
    using Block = std::vector<std::uint8_t>;
    struct State {
        std::vector<std::uint8_t> processor;
        std::vector<std::shared_ptr<const Block>> blocks;
        std::size_t board_bytes = 0;
    };
    void keep(std::uint64_t cycle);
    // The state now, its blocks shared with `previous` where equal; `added` is what it adds to
    // the memory in use.
    State capture(const State* previous, std::size_t& added) const;
    void put_back(const State& state);
    // Runs on from the state now to the stop at `cycle` (nothing when it is past).
    void run_to(std::uint64_t cycle);
    // Drops the state kept at `it`, counting what that frees.
    std::map<std::uint64_t, State>::iterator drop(std::map<std::uint64_t, State>::iterator it);
    void thin();
    // Puts the state kept at `cycle` back.
    void restore(std::uint64_t cycle);
    // The latest kept cycle before `cycle`, if any.
    std::optional<std::uint64_t> kept_before(std::uint64_t cycle) const;
    // From the kept state at `from`, runs to the stop at `cycle` with the debugger's points off.
    void replay_to(std::uint64_t from, std::uint64_t cycle);

    emulator::Emulator& emulator_;
    sim::Board& board_;
    emulator::RunFinish finish_;
    DebugPointSwitch& points_;
    std::map<std::uint64_t, State> states_;
    std::size_t bytes_ = 0;
};

}  // namespace gdb_server
