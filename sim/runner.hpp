// Runs firmware code on a simulated board. The firmware reaches the board through the register seam;
// the runner attaches the board to the seam and stops the firmware cleanly when virtual time reaches a
// deadline, even inside a loop that never returns (the main loop).
#pragma once

#include <cstdint>

#include "sim/board.hpp"

namespace sim {

// Attaches `board` to the register seam for the lifetime of this object.
class Attach {
public:
    explicit Attach(Board& board);
    ~Attach();
    Attach(const Attach&) = delete;
    Attach& operator=(const Attach&) = delete;

private:
    Board* previous_;
};

// The board attached to the register seam, or nullptr.
Board* attached_board();

enum class RunEnd { Returned, Deadline, Parked };

// Calls `entry` with `board` attached until it returns, virtual time reaches `deadline_cycle`, or the
// firmware parks the processor (a fault handler).
// Firmware code holds no resources, so abandoning its frames at the deadline is clean.
RunEnd run_until(Board& board, std::uint64_t deadline_cycle, void (*entry)());

}  // namespace sim
