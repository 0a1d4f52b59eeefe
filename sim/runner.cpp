#include "sim/runner.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "hal/cycle_hook.hpp"
#include "hal/mmio.hpp"
#include "hal/park.hpp"

namespace sim {

namespace {

Board* g_board = nullptr;
std::uint64_t g_deadline = UINT64_MAX;
std::jmp_buf* g_stop = nullptr;

Board& board() {
    if (g_board == nullptr) {
        std::fputs("opterm: firmware touched a register with no simulated board attached\n", stderr);
        std::abort();
    }
    return *g_board;
}

void stop_if_due(Board& b) {
    if (g_stop != nullptr && b.clock.now() >= g_deadline) {
        std::longjmp(*g_stop, 1);
    }
}

}  // namespace

Attach::Attach(Board& board) : previous_(g_board) { g_board = &board; }
Attach::~Attach() { g_board = previous_; }

Board* attached_board() { return g_board; }

namespace {
// Kept apart from run_until so that no local of the caller lives across setjmp/longjmp.
bool call_until_deadline(void (*entry)()) {
    std::jmp_buf stop;
    g_stop = &stop;
    if (setjmp(stop) != 0) {
        return false;
    }
    entry();
    return true;
}
}  // namespace

RunEnd run_until(Board& b, std::uint64_t deadline_cycle, void (*entry)()) {
    if (b.clock.now() >= deadline_cycle) {
        return RunEnd::Deadline;
    }
    Attach attach(b);
    std::jmp_buf* const outer = g_stop;
    const std::uint64_t outer_deadline = g_deadline;
    g_deadline = deadline_cycle;
    const bool returned = call_until_deadline(entry);
    g_stop = outer;
    g_deadline = outer_deadline;
    if (returned) {
        return RunEnd::Returned;
    }
    return b.processor_parked ? RunEnd::Parked : RunEnd::Deadline;
}

}  // namespace sim

// The host side of the register seam.
std::uint32_t mmio::read32(std::uint32_t address) {
    sim::Board& b = sim::board();
    const std::uint32_t value = b.cpu_read(address);
    sim::stop_if_due(b);
    return value;
}

void mmio::write32(std::uint32_t address, std::uint32_t value) {
    sim::Board& b = sim::board();
    b.cpu_write(address, value);
    sim::stop_if_due(b);
}

void hal::spend_cycles(std::uint64_t cycles) {
    sim::Board& b = sim::board();
    if (sim::g_stop != nullptr && b.clock.now() + cycles > sim::g_deadline) {
        cycles = sim::g_deadline > b.clock.now() ? sim::g_deadline - b.clock.now() : 0;
    }
    b.clock.advance(cycles);
    sim::stop_if_due(b);
}

void hal::park_processor() {
    sim::Board& b = sim::board();
    b.processor_parked = true;
    if (sim::g_stop != nullptr) {
        std::longjmp(*sim::g_stop, 1);
    }
    std::fputs("opterm: the firmware parked the processor outside a run\n", stderr);
    std::abort();
}
