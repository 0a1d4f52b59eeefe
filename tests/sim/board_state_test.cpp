// The board's state as data: a board put into another's saved state reads back the same through
// its registers and chips, its pending timed events (a timer's time-out, a flash erase) fire there
// at the cycles the data sheets give, and a state cut short or of another shape changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/board/board.hpp"
#include "tests/support/register_offsets.hpp"
#include "tests/support/spi_memory_commands.hpp"

namespace {
namespace saved_board {

namespace timer_reg = test_support::timer_reg;
namespace spi_memory = test_support::spi_memory;

constexpr std::uint32_t kRcgcTimer = 0x400FE604;
constexpr std::uint32_t kRcgcGpio = 0x400FE608;
constexpr std::uint32_t kGpioAllPins = 0x3FC;  // the data window with all eight pins
constexpr std::uint32_t kGpioDir = 0x400;
constexpr std::uint32_t kGpioDen = 0x51C;
constexpr std::uint32_t kPeriodic = 0x2;
constexpr std::uint32_t kTaen = 0x1;
constexpr std::uint32_t kTato = 0x1;
constexpr std::uint32_t kReload = 15'999;              // a time-out every 16,000 cycles (1 ms)
constexpr std::uint64_t kSectorEraseCycles = 720'000;  // 45 ms at 16 MHz (W25Q32)

// The modules whose registers a debugger can look at without changing them.
constexpr std::uint32_t kModules[] = {
    sim::base::SYSCTL, sim::base::GPIO_A, sim::base::GPIO_B, sim::base::GPIO_D, sim::base::GPIO_E,
    sim::base::GPIO_G, sim::base::GPIO_H, sim::base::GPIO_K, sim::base::UART0,  sim::base::TIMER0,
    sim::base::TIMER1, sim::base::ADC0,   sim::base::I2C0,   sim::base::I2C2,   sim::base::SSI1,
    sim::base::NVIC,   sim::base::DWT};

class BoardState : public ::testing::Test {
  protected:
    // Timer 0 periodic from now, a sector erase of the flash under way, FRAM and port G written.
    void make_busy(sim::Board& board) {
        board.clock.advance(12'345);
        board.bus.write(kRcgcTimer, 0x3);
        board.clock.advance(3);
        board.bus.write(sim::base::TIMER0 + timer_reg::kCfg, 0);
        board.bus.write(sim::base::TIMER0 + timer_reg::kTamr, kPeriodic);
        board.bus.write(sim::base::TIMER0 + timer_reg::kTailr, kReload);
        board.bus.write(sim::base::TIMER0 + timer_reg::kCtl, kTaen);
        timer_started = board.clock.now();
        spi_memory::transaction(board.flash, {spi_memory::kWren});
        spi_memory::transaction(board.flash, {spi_memory::kSectorErase, 0x00, 0x10, 0x00});
        erase_started = board.clock.now();
        board.fram.load(std::vector<std::uint8_t>(64, 0x5A));
        board.bus.write(kRcgcGpio, 1u << 6);  // port G
        board.clock.advance(3);
        board.bus.write(sim::base::GPIO_G + kGpioDir, 0xF0);
        board.bus.write(sim::base::GPIO_G + kGpioDen, 0xFF);
        board.bus.write(sim::base::GPIO_G + kGpioAllPins, 0xA5);
        board.clock.advance(5'000);  // the timer has not timed out yet
    }
    static void advance_to(sim::Board& board, std::uint64_t cycle) {
        board.clock.advance(cycle - board.clock.now());
    }

    std::unique_ptr<sim::Board> saved = std::make_unique<sim::Board>();
    std::unique_ptr<sim::Board> restored = std::make_unique<sim::Board>();
    std::uint64_t timer_started = 0;
    std::uint64_t erase_started = 0;
};

TEST_F(BoardState, ARestoredBoardReadsBackAsTheSavedOne) {
    make_busy(*saved);
    saved->flash.load(std::vector<std::uint8_t>(256, 0x00));
    ASSERT_TRUE(restored->load_state(saved->save_state()));

    EXPECT_EQ(restored->clock.now(), saved->clock.now());
    for (const std::uint32_t module : kModules) {
        for (std::uint32_t offset = 0; offset < 0x1000; offset += 4) {
            const auto original = saved->bus.peek(module + offset);
            const auto copy = restored->bus.peek(module + offset);
            ASSERT_EQ(original, copy) << std::hex << "at 0x" << module + offset;
        }
    }
    const auto same = [](auto a, auto b) { return std::equal(a.begin(), a.end(), b.begin()); };
    EXPECT_TRUE(same(saved->fram.contents(), restored->fram.contents()));
    EXPECT_TRUE(same(saved->flash.contents(), restored->flash.contents()));
    EXPECT_EQ(restored->fram.byte(63), 0x5A);
    EXPECT_EQ(restored->flash.byte(255), 0x00);
    EXPECT_EQ(restored->port_g.levels(), 0xA0) << "port G drives its upper four pins";
}

TEST_F(BoardState, PendingEventsFireOnTheRestoredBoardAtTheirCycles) {
    make_busy(*saved);
    ASSERT_TRUE(restored->load_state(saved->save_state()));
    saved.reset();  // nothing of the saved board is left for the restored one to lean on

    sim::Board& board = *restored;
    const auto timer_ris = [&] { return board.bus.peek(sim::base::TIMER0 + timer_reg::kRis); };
    const auto flash_busy = [&] {
        return (spi_memory::transaction(board.flash, {spi_memory::kRdsr, 0})[1] &
                spi_memory::kBusy) != 0;
    };
    advance_to(board, timer_started + kReload - 1);
    EXPECT_EQ(timer_ris(), 0u) << "one cycle before the first time-out";
    advance_to(board, timer_started + kReload);
    EXPECT_EQ(timer_ris(), kTato) << "the time-out TAILR cycles after the start";
    EXPECT_EQ(board.timer0.timeouts(), 1u);
    advance_to(board, timer_started + 10 * (kReload + 1) - 1);
    EXPECT_EQ(board.timer0.timeouts(), 10u) << "and every TAILR + 1 cycles after";

    advance_to(board, erase_started + kSectorEraseCycles - 1);
    EXPECT_TRUE(flash_busy());
    EXPECT_EQ(board.flash.byte(0x1000), 0xFF) << "a fresh chip is erased anyway";
    advance_to(board, erase_started + kSectorEraseCycles);
    EXPECT_FALSE(flash_busy()) << "the erase ends 45 ms after it started";
}

TEST_F(BoardState, AStateCutShortOrOfAnotherShapeChangesNothing) {
    make_busy(*saved);
    const std::vector<std::uint8_t> state = saved->save_state();
    restored->clock.advance(777);
    const std::vector<std::uint8_t> before = restored->save_state();

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> longer = state;
    longer.push_back(0);
    const Case cases[] = {
        {"empty", {}},
        {"its first bytes", std::vector<std::uint8_t>(state.begin(), state.begin() + 10)},
        {"half of it", std::vector<std::uint8_t>(state.begin(), state.begin() + state.size() / 2)},
        {"all but its last byte", std::vector<std::uint8_t>(state.begin(), state.end() - 1)},
        {"a byte more", longer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(restored->load_state(c.bytes));
        EXPECT_EQ(restored->save_state(), before) << "the board is as it was";
    }
}

}  // namespace saved_board
}  // namespace
