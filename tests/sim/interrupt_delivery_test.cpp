// Interrupt delivery on the simulated board, driven from the processor's side of the board
// (sim::processor_*), with a vector table of test handlers: when a handler
// runs (at the cycle its interrupt falls due, also in the middle of a long wait), that it never
// nests, and what the mask, the enable bits and reserved vectors do; the SysTick exception as well
// as peripheral inputs.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/board/board.hpp"
#include "sim/board/runner.hpp"
#include "sim/core/stop_request.hpp"
#include "tests/support/register_offsets.hpp"

namespace interrupt_delivery_test {

namespace timer_reg = test_support::timer_reg;

// Registers from the data sheet.
constexpr std::uint32_t kRcgcTimer =
    test_support::sysctl_reg::kBase + test_support::sysctl_reg::kRcgcTimer;
constexpr std::uint32_t kTimer0 = 0x40030000;
constexpr std::uint32_t kNvicEn0 = 0xE000E100;
constexpr std::uint32_t kNvicPend0 = 0xE000E200;
constexpr std::uint32_t kStctrl = 0xE000E010;  // SysTick, in the system control space
constexpr std::uint32_t kStreload = 0xE000E014;
constexpr std::uint32_t kStcurrent = 0xE000E018;
constexpr std::uint32_t kStctrlRunWithInterrupt = 0x7;  // ENABLE, INTEN, CLK_SRC = processor clock
constexpr unsigned kSysTickPosition = 15;
constexpr unsigned kTimer0APosition = 35;
constexpr unsigned kGpioAPosition = 16;     // input 0
constexpr unsigned kGpioBPosition = 17;     // input 1
constexpr unsigned kReservedPosition = 57;  // input 41: no source on this part

constexpr std::uint32_t kLoad = 79'999;  // 5 ms at 16 MHz: time-outs 80 000 cycles apart

// What the test handlers saw. A handler's work is set per test.
struct HandlerLog {
    sim::Board* board = nullptr;
    std::vector<unsigned> positions;
    std::vector<std::uint64_t> entry_cycles;
    int depth = 0;
    int deepest = 0;
    std::function<void(unsigned position)> work;
};
HandlerLog g_log;

template <unsigned Position>
void test_handler() {
    ++g_log.depth;
    g_log.deepest = std::max(g_log.deepest, g_log.depth);
    g_log.positions.push_back(Position);
    g_log.entry_cycles.push_back(g_log.board->clock.now());
    if (g_log.work) {
        g_log.work(Position);
    }
    --g_log.depth;
}

// Positions 1..154; position n at index n - 1. Everything a test may raise has a handler of its
// own.
std::array<sim::VectorEntry, 154> make_table() {
    std::array<sim::VectorEntry, 154> table{};
    table[kSysTickPosition - 1] = test_handler<kSysTickPosition>;
    table[kGpioAPosition - 1] = test_handler<kGpioAPosition>;
    table[kGpioBPosition - 1] = test_handler<kGpioBPosition>;
    table[kTimer0APosition - 1] = test_handler<kTimer0APosition>;
    table[kReservedPosition - 1] = nullptr;
    return table;
}
const std::array<sim::VectorEntry, 154> kTable = make_table();

void clear_timer0() {
    sim::processor_write(kTimer0 + timer_reg::kIcr, 1);
}

// Timer 0 as one 32-bit periodic timer with its time-out interrupt, started now.
void start_timer0(std::uint32_t load) {
    sim::processor_write(kRcgcTimer, 1);
    sim::processor_write(kTimer0 + timer_reg::kCfg, 0);
    sim::processor_write(kTimer0 + timer_reg::kTamr, 2);
    sim::processor_write(kTimer0 + timer_reg::kTailr, load);
    sim::processor_write(kTimer0 + timer_reg::kImr, 1);
    sim::processor_write(kTimer0 + timer_reg::kCtl, 1);
}

void wait_for_ever() {
    for (;;) {
        sim::processor_spend(10'000'000);
    }
}

class InterruptDelivery : public ::testing::Test {
  protected:
    InterruptDelivery() {
        g_log = HandlerLog{};
        g_log.board = &board;
        sim::set_vector_table(kTable.data(), kTable.size());
    }
    ~InterruptDelivery() override { g_log = HandlerLog{}; }

    std::uint64_t cycles(double seconds) const { return sim::Clock::cycles_from_seconds(seconds); }

    sim::Board board;
    sim::Attach attach{board};
};

// The processor needs a few cycles to stack its registers before the handler's first instruction;
// anything beyond that would be a wait that was not cut where the time-out fell due.
constexpr std::uint64_t kMostEntryLatency = 16;

TEST_F(InterruptDelivery, TimeOutsInsideOneLongWaitAreTakenAtTheirCycles) {
    sim::processor_write(kNvicEn0, 1u << test_support::kTimer0AInput);
    g_log.work = [](unsigned) { clear_timer0(); };
    start_timer0(kLoad);
    const std::uint64_t started = board.clock.now();

    sim::processor_spend(cycles(0.0251));  // one wait across five time-outs

    ASSERT_EQ(g_log.entry_cycles.size(), 5u);
    for (std::size_t i = 0; i < g_log.entry_cycles.size(); ++i) {
        const std::uint64_t due = started + kLoad + i * (kLoad + 1);
        SCOPED_TRACE(i);
        EXPECT_GE(g_log.entry_cycles[i], due);
        EXPECT_LE(g_log.entry_cycles[i], due + kMostEntryLatency);
    }
    for (std::size_t i = 1; i < g_log.entry_cycles.size(); ++i) {
        EXPECT_EQ(g_log.entry_cycles[i] - g_log.entry_cycles[i - 1], kLoad + 1u);
    }
}

// A busy wait is suspended while a handler runs: the wait's own time still passes in full after it.
TEST_F(InterruptDelivery, AWaitResumesAfterTheHandlerForItsRemainingTime) {
    constexpr std::uint64_t kHandlerWait = 40'000;
    sim::processor_write(kNvicEn0, 1u << test_support::kTimer0AInput);
    g_log.work = [](unsigned) {
        clear_timer0();
        sim::processor_spend(kHandlerWait);
    };
    start_timer0(kLoad);
    const std::uint64_t before = board.clock.now();

    sim::processor_spend(100'000);  // one time-out falls inside

    ASSERT_EQ(g_log.entry_cycles.size(), 1u);
    EXPECT_GE(board.clock.now() - before, 100'000u + kHandlerWait);
    EXPECT_LT(board.clock.now() - before, 100'000u + kHandlerWait + 100);
}

// A handler that waits longer than the timer's period, and whose register accesses could each
// deliver, still runs alone: the next entry follows only once it has returned.
TEST_F(InterruptDelivery, HandlersNeverNest) {
    sim::processor_write(kNvicEn0, 1u << test_support::kTimer0AInput);
    g_log.work = [](unsigned) {
        clear_timer0();
        sim::processor_spend(3 * (kLoad + 1));
        sim::processor_read(kTimer0 + timer_reg::kCtl);
        clear_timer0();
    };
    start_timer0(kLoad);

    sim::run_until(board, board.clock.now() + cycles(0.1), wait_for_ever);

    EXPECT_GE(g_log.positions.size(), 2u);
    EXPECT_EQ(g_log.deepest, 1);
}

// A level source that the handler does not clear is taken again after the handler returns, and
// again, as on the processor: never from inside the handler.
TEST_F(InterruptDelivery, ALineStillHighAfterTheHandlerIsTakenAgain) {
    sim::processor_write(kNvicEn0, 1u << test_support::kTimer0AInput);
    start_timer0(kLoad);

    sim::run_until(board, board.clock.now() + kLoad + 2'000, wait_for_ever);

    EXPECT_GT(g_log.positions.size(), 10u);
    EXPECT_EQ(g_log.deepest, 1);
    EXPECT_FALSE(board.nvic.handler_running()) << "a handler cut off by the deadline is over";
}

TEST_F(InterruptDelivery, TheMaskHoldsInterruptsBackAndOpeningItTakesThemAtOnce) {
    sim::processor_mask_interrupts();
    sim::processor_write(kNvicEn0, 1u << test_support::kTimer0AInput);
    g_log.work = [](unsigned) { clear_timer0(); };
    start_timer0(kLoad);

    sim::processor_spend(3 * (kLoad + 1));
    EXPECT_TRUE(g_log.positions.empty());
    EXPECT_TRUE(board.nvic.pending(test_support::kTimer0AInput));

    const std::uint64_t opened = board.clock.now();
    sim::processor_unmask_interrupts();
    ASSERT_EQ(g_log.positions.size(), 1u) << "taken once: the time-outs share one raw status bit";
    EXPECT_LE(g_log.entry_cycles[0] - opened, kMostEntryLatency);
}

TEST_F(InterruptDelivery, AnInputIsTakenOnlyOnceEnabledAndRightAfterTheEnablingWrite) {
    g_log.work = [](unsigned) { clear_timer0(); };
    start_timer0(kLoad);
    sim::processor_spend(kLoad + 1);
    EXPECT_TRUE(g_log.positions.empty());

    sim::processor_write(kNvicEn0, 1u << test_support::kTimer0AInput);
    EXPECT_EQ(g_log.positions, std::vector<unsigned>{kTimer0APosition});
}

// Equal priorities: of two inputs due together the lower number goes first, each handler whole.
TEST_F(InterruptDelivery, InputsDueTogetherAreTakenLowestFirstOneAfterTheOther) {
    sim::processor_write(kNvicEn0, 0x3);
    sim::processor_write(kNvicPend0, 0x3);
    EXPECT_EQ(g_log.positions, (std::vector<unsigned>{kGpioAPosition, kGpioBPosition}));
    EXPECT_EQ(g_log.deepest, 1);
}

// SysTick at 1 ms (reload 15 999): its exception, vector position 15, is taken inside one long wait
// every 16 000 cycles from the write that starts it, with no enable bit in the interrupt controller
// and no handler work to acknowledge it.
TEST_F(InterruptDelivery, SysTickIsTakenAtPosition15EveryPeriod) {
    constexpr std::uint32_t kReload = 15'999;
    sim::processor_write(kStreload, kReload);
    sim::processor_write(kStcurrent, 0);
    sim::processor_write(kStctrl, kStctrlRunWithInterrupt);
    const std::uint64_t started = board.clock.now();

    sim::processor_spend(cycles(0.0051));  // five periods

    ASSERT_EQ(g_log.entry_cycles.size(), 5u);
    EXPECT_EQ(g_log.positions, std::vector<unsigned>(5, kSysTickPosition));
    for (std::size_t i = 0; i < g_log.entry_cycles.size(); ++i) {
        const std::uint64_t due = started + (i + 1) * (kReload + 1);
        SCOPED_TRACE(i);
        EXPECT_GE(g_log.entry_cycles[i], due);
        EXPECT_LE(g_log.entry_cycles[i], due + kMostEntryLatency);
    }
    for (std::size_t i = 1; i < g_log.entry_cycles.size(); ++i) {
        EXPECT_EQ(g_log.entry_cycles[i] - g_log.entry_cycles[i - 1], kReload + 1u);
    }
    EXPECT_EQ(board.nvic.systick_deliveries(), 5u);
}

// SysTick sits below every peripheral input in the vector table: due together with one (held by
// the mask), it goes first.
TEST_F(InterruptDelivery, SysTickDueWithAnInputGoesFirst) {
    sim::processor_mask_interrupts();
    sim::processor_write(kNvicEn0, 1u << 0);
    sim::processor_write(kNvicPend0, 1u << 0);
    sim::processor_write(kStreload, 99);
    sim::processor_write(kStctrl, kStctrlRunWithInterrupt);
    sim::processor_spend(200);
    EXPECT_TRUE(g_log.positions.empty());

    sim::processor_unmask_interrupts();
    EXPECT_EQ(g_log.positions, (std::vector<unsigned>{kSysTickPosition, kGpioAPosition}));
}

TEST_F(InterruptDelivery, AReservedVectorParksTheProcessor) {
    sim::RunEnd end = sim::run_until(board, cycles(1.0), [] {
        sim::processor_write(kNvicEn0 + 4, 1u << (kReservedPosition - 16 - 32));
        sim::processor_write(kNvicPend0 + 4, 1u << (kReservedPosition - 16 - 32));
        for (;;) {
            sim::processor_spend(1000);
        }
    });
    EXPECT_EQ(end, sim::RunEnd::Parked);
    EXPECT_TRUE(board.processor_parked);
    EXPECT_LT(board.clock.now(), cycles(0.001));
}

// A stop requested from outside (a tool's signal handler) ends the run at the next register access
// or step of waiting, long before its deadline, and tells it apart from the deadline.
TEST_F(InterruptDelivery, AStopRequestEndsTheRunAtTheNextSafePoint) {
    static std::uint64_t requested_at = 0;
    const sim::RunEnd end = sim::run_until(board, cycles(10.0), [] {
        for (int access = 0;; ++access) {
            if (access == 100) {
                requested_at = sim::attached_board()->clock.now();
                sim::request_stop();
            }
            sim::processor_spend(1000);
        }
    });
    sim::clear_stop_request();
    EXPECT_EQ(end, sim::RunEnd::Interrupted);
    EXPECT_FALSE(board.processor_parked);
    EXPECT_LE(board.clock.now(), requested_at + 1000);

    // Once cleared, a run goes to its deadline again.
    EXPECT_EQ(sim::run_until(board, board.clock.now() + 5000,
                             [] {
                                 for (;;) {
                                     sim::processor_spend(1000);
                                 }
                             }),
              sim::RunEnd::Deadline);
}

}  // namespace interrupt_delivery_test
