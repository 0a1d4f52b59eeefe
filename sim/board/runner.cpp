#include "sim/board/runner.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "sim/core/stop_request.hpp"

namespace sim {

namespace {

Board* g_board = nullptr;
std::uint64_t g_deadline = UINT64_MAX;
Settle g_settle;
std::jmp_buf* g_stop = nullptr;

Board& board() {
    if (g_board == nullptr) {
        std::fputs("opterm: firmware touched a register with no simulated board attached\n",
                   stderr);
        std::abort();
    }
    return *g_board;
}

// The cycle from which the run may end: the deadline, or, when it should end on a resting display
// bus, the first cycle after the deadline at which the bus has rested long enough (or the latest).
std::uint64_t stop_point(const Board& b) {
    const std::uint64_t now = b.clock.now();
    if (now < g_deadline || g_settle.display_rest_cycles == 0) {
        return g_deadline;
    }
    const std::uint64_t latest = g_deadline + g_settle.at_most_cycles;
    return std::min(latest, b.display.last_bus_activity() + g_settle.display_rest_cycles);
}

// Ends the run by abandoning the firmware's frames; `end` tells run_until why (never Returned).
[[noreturn]] void end_run(RunEnd end) {
    std::longjmp(*g_stop, static_cast<int>(end));
}

void stop_if_due(Board& b) {
    if (g_stop == nullptr) {
        return;
    }
    if (stop_requested()) {
        end_run(RunEnd::Interrupted);
    }
    if (b.clock.now() >= g_deadline && b.clock.now() >= stop_point(b)) {
        end_run(RunEnd::Deadline);
    }
}

// An access that found no register model or an unclocked module is a bus fault on the chip (and,
// with strict registers, one to a register the board does not model): the board keeps the first one
// and the run ends at that access. Outside a run (tests that drive the firmware directly) the fault
// is kept and the access has no effect, so that the test can look.
[[gnu::noinline]] void refused(Board& b, std::uint32_t address, bool write) {
    if (!b.bus_fault) {
        b.bus_fault = BusFault{b.bus.counters().last_refusal, address, write, b.clock.now()};
    }
    if (g_stop != nullptr) {
        end_run(RunEnd::Fault);
    }
}

std::uint64_t refused_so_far(const Board& b) {
    return b.bus.counters().refused();
}

inline void fault_if_refused(Board& b, std::uint32_t address, bool write,
                             std::uint64_t refused_before) {
    if (refused_so_far(b) != refused_before) {
        refused(b, address, write);
    }
}

const VectorEntry* g_vectors = nullptr;
std::size_t g_vector_count = 0;

// The processor stacks eight registers and fetches the vector before the handler's first
// instruction, and unstacks them after its last.
constexpr std::uint64_t kInterruptEntryCycles = 12;
constexpr std::uint64_t kInterruptExitCycles = 10;

// Takes the interrupts that are due, one after another, each handler to its end. A handler's own
// register accesses and waits come back here and find a handler running, so nothing nests.
void deliver_interrupts(Board& b) {
    while (const auto position = b.nvic.deliverable()) {
        stop_if_due(b);  // a source that is never cleared must not hold the run past its deadline
        if (g_vectors == nullptr) {
            std::fputs("opterm: an interrupt fell due but no vector table is registered\n", stderr);
            std::abort();
        }
        const VectorEntry handler =
            *position <= g_vector_count ? g_vectors[*position - 1] : nullptr;
        b.nvic.enter(*position);
        b.clock.advance(kInterruptEntryCycles);
        if (handler == nullptr) {
            processor_park();
        }
        handler();
        b.clock.advance(kInterruptExitCycles);
        b.nvic.leave();
    }
}

// After a register access or a step of waiting: end the run at its deadline, else take what is due.
// Most accesses find neither, which two cheap looks tell before the full checks run.
inline void after_step(Board& b) {
    // Outside a run the deadline is UINT64_MAX; stop_if_due looks whether a run is going on.
    if (stop_requested() || b.clock.now() >= g_deadline) {
        stop_if_due(b);
    }
    if (b.nvic.may_deliver()) {
        deliver_interrupts(b);
    }
}

}  // namespace

void set_vector_table(const VectorEntry* handlers, std::size_t count) {
    g_vectors = handlers;
    g_vector_count = handlers == nullptr ? 0 : count;
}

Attach::Attach(Board& board) : previous_(g_board) {
    g_board = &board;
}
Attach::~Attach() {
    g_board = previous_;
}

Board* attached_board() {
    return g_board;
}

namespace {
// Kept apart from run_until so that no local of the caller lives across setjmp/longjmp.
RunEnd call_until_stopped(void (*entry)()) {
    std::jmp_buf stop;
    // run_until puts the outer stop point back as soon as this returns or is left by longjmp.
    // cppcheck-suppress danglingLifetime
    g_stop = &stop;
    if (const int end = setjmp(stop); end != 0) {
        return static_cast<RunEnd>(end);
    }
    entry();
    return RunEnd::Returned;
}
}  // namespace

RunEnd run_until(Board& b, std::uint64_t deadline_cycle, void (*entry)(), const Settle& settle) {
    if (b.clock.now() >= deadline_cycle && settle.display_rest_cycles == 0) {
        return RunEnd::Deadline;
    }
    Attach attach(b);
    std::jmp_buf* const outer = g_stop;
    const std::uint64_t outer_deadline = g_deadline;
    const Settle outer_settle = g_settle;
    g_deadline = deadline_cycle;
    g_settle = settle;
    const bool handler_was_running = b.nvic.handler_running();
    const RunEnd end = call_until_stopped(entry);
    g_stop = outer;
    g_deadline = outer_deadline;
    g_settle = outer_settle;
    // A handler cut off at the deadline is over: its frames are gone with the run.
    if (!handler_was_running && b.nvic.handler_running()) {
        b.nvic.leave();
    }
    return end;
}

std::uint32_t processor_read(std::uint32_t address) {
    Board& b = board();
    const std::uint64_t refused = refused_so_far(b);
    const std::uint32_t value = b.cpu_read(address);
    fault_if_refused(b, address, false, refused);
    after_step(b);
    return value;
}

void processor_write(std::uint32_t address, std::uint32_t value) {
    Board& b = board();
    if (!b.cpu_write(address, value)) {
        refused(b, address, true);
    }
    after_step(b);
}

// The wait goes in steps that end where a scheduled event falls due (or at the deadline), so that
// an interrupt raised by the event is taken at its cycle; a handler's time is no part of the wait.
void processor_spend(std::uint64_t cycles) {
    Board& b = board();
    std::uint64_t remaining = cycles;
    for (;;) {
        const std::uint64_t now = b.clock.now();
        std::uint64_t step = remaining;
        const std::uint64_t due = b.clock.next_due();
        step = due <= now ? 0 : std::min(step, due - now);
        if (g_stop != nullptr) {
            const std::uint64_t stop = stop_point(b);
            step = std::min(step, stop > now ? stop - now : 0);
        }
        b.clock.advance(step);
        remaining -= step;
        after_step(b);
        if (remaining == 0) {
            return;
        }
    }
}

void processor_mask_interrupts() {
    board().nvic.set_masked(true);
}

void processor_unmask_interrupts() {
    Board& b = board();
    b.nvic.set_masked(false);
    deliver_interrupts(b);
}

void processor_park() {
    Board& b = board();
    b.processor_parked = true;
    if (g_stop != nullptr) {
        end_run(RunEnd::Parked);
    }
    std::fputs("opterm: the firmware parked the processor outside a run\n", stderr);
    std::abort();
}

}  // namespace sim
