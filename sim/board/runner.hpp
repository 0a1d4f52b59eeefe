// Runs firmware code on a simulated board. The firmware reaches the board through the platform
// hooks (hal/platform.hpp), whose host backend (platform_host/) calls the processor's side below;
// the runner attaches the board to it and stops the firmware cleanly when virtual time reaches a
// deadline, even inside a loop that never returns (the main loop).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/board/board.hpp"

namespace sim {

// Attaches `board` to the processor's side for the lifetime of this object.
class Attach {
  public:
    explicit Attach(Board& board);
    ~Attach();
    Attach(const Attach&) = delete;
    Attach& operator=(const Attach&) = delete;

  private:
    Board* previous_;
};

// The board attached to the processor's side, or nullptr.
Board* attached_board();

// How a run ended: the entry returned, virtual time reached the deadline, the firmware parked the
// processor, a register access faulted (Board::bus_fault says which), or a stop was requested from
// outside (sim/core/stop_request.hpp), seen at a safe point.
enum class RunEnd { Returned, Deadline, Parked, Fault, Interrupted };

// How a run ends at its deadline: at once (the default), or, with display_rest_cycles set, at the
// first moment after the deadline at which the display bus has rested that long, so that the panel
// holds a finished picture rather than one caught mid-repaint; at most at_most_cycles after the
// deadline.
struct Settle {
    std::uint64_t display_rest_cycles = 0;
    std::uint64_t at_most_cycles = 0;
};

// Calls `entry` with `board` attached until it returns, virtual time reaches `deadline_cycle` (see
// Settle), the firmware parks the processor (a fault handler), it accesses a register the chip
// would refuse with a bus fault (a module whose clock gate is closed, a peripheral address where
// the board has no register, or, with strict registers, a register the board does not model), or a
// stop is requested (sim/core/stop_request.hpp; looked at where the deadline is, after each
// register access and each step of time). Firmware code holds no resources, so abandoning its
// frames at any of these is clean.
RunEnd run_until(Board& board, std::uint64_t deadline_cycle, void (*entry)(),
                 const Settle& settle = {});

// The firmware's vector table as the simulated processor fetches it: `handlers[n - 1]` is the entry
// of vector position n, for positions 1 .. count (a null entry is a reserved position). The program
// that links the firmware registers it once; every board delivers its interrupts through it.
//
// Delivery: after each register access and each step of time spent without one, an exception that
// is pending (the SysTick exception, or a peripheral interrupt that is also enabled) and not masked
// is taken and its handler runs to its end before the interrupted code goes on. Handlers never
// nest: what a handler does itself delivers nothing. A wait is cut where a scheduled event falls
// due, so that an interrupt raised then is taken at that very cycle, and the wait's remaining time
// follows the handler. A reserved entry parks the processor (the chip would fault on it).
using VectorEntry = void (*)();
void set_vector_table(const VectorEntry* handlers, std::size_t count);

// The processor's side: what the firmware's processor does to the attached board. Each aborts with
// a message when no board is attached.
//
// A register read or write: the board routes the address to the register model mapped there and
// charges the access's time; then the run ends with a fault if the access found no model, an
// unclocked module or (strict registers) a register the board does not model (Board::bus_fault
// keeps the first; outside a run the access is only kept there), ends if its deadline has come or
// a stop was requested, else the interrupts that are due are taken.
std::uint32_t processor_read(std::uint32_t address);
void processor_write(std::uint32_t address, std::uint32_t value);
// Time spent without a register access: the clock advances in steps that end where a scheduled
// event falls due (or at the run's stop point), with the same after-step as an access.
void processor_spend(std::uint64_t cycles);
// Sets the processor's interrupt mask; clearing it takes at once an interrupt that is already due.
void processor_mask_interrupts();
void processor_unmask_interrupts();
// Records that the processor parked and ends the run there; outside a run it aborts.
[[noreturn]] void processor_park();

}  // namespace sim
