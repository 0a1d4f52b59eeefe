// The cycle counter of the data watchpoint and trace unit against the ARMv7-M architecture:
// DWT_CYCCNT counts processor cycles (the board clock) only while DEMCR.TRCENA and
// DWT_CTRL.CYCCNTENA are both set, holds otherwise, wraps at 32 bits and takes a written value.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/board/board.hpp"

namespace dwt_model_test {

// Addresses and bits from the architecture's debug and DWT registers.
constexpr std::uint32_t kDemcr = 0xE000EDFC;
constexpr std::uint32_t kTrcena = 1u << 24;
constexpr std::uint32_t kDwtCtrl = 0xE0001000;
constexpr std::uint32_t kCyccnt = 0xE0001004;
constexpr std::uint32_t kCyccntena = 1u << 0;

TEST(DwtModel, CountsOnlyWithBothEnables) {
    struct Case {
        bool trcena;
        bool cyccntena;
        std::uint32_t after_1000_cycles;
    };
    const Case cases[] = {
        {false, false, 100},
        {false, true, 100},
        {true, false, 100},
        {true, true, 1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "TRCENA " << c.trcena << ", CYCCNTENA " << c.cyccntena);
        sim::Board board;
        board.clock.advance(12'345);
        board.bus.write(kDemcr, c.trcena ? kTrcena : 0);
        board.bus.write(kDwtCtrl, c.cyccntena ? kCyccntena : 0);
        board.bus.write(kCyccnt, 100);
        board.clock.advance(1'000);
        EXPECT_EQ(board.bus.read(kCyccnt), c.after_1000_cycles);
        EXPECT_EQ(board.bus.counters().unmodelled, 0u);
    }
}

// Clearing either enable holds the count where it stands; setting it again goes on from there, and
// the count wraps from 0xFFFFFFFF to 0.
TEST(DwtModel, HoldsWhileDisabledAndWrapsAt32Bits) {
    sim::Board board;
    board.bus.write(kDemcr, kTrcena);
    board.bus.write(kDwtCtrl, kCyccntena);
    board.bus.write(kCyccnt, 0xFFFFFF00);
    board.clock.advance(0x80);
    board.bus.write(kDemcr, 0);
    board.clock.advance(5'000);
    EXPECT_EQ(board.bus.read(kCyccnt), 0xFFFFFF80u) << "held with TRCENA clear";
    board.bus.write(kDemcr, kTrcena);
    board.clock.advance(0x40);
    board.bus.write(kDwtCtrl, 0);
    board.clock.advance(5'000);
    EXPECT_EQ(board.bus.read(kCyccnt), 0xFFFFFFC0u) << "held with CYCCNTENA clear";
    board.bus.write(kDwtCtrl, kCyccntena);
    board.clock.advance(0x140);
    EXPECT_EQ(board.bus.read(kCyccnt), 0x100u) << "wrapped";
}

}  // namespace dwt_model_test
