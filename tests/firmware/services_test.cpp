// Small services of the main module: busy waits, BCD decoding, the system clock and the vector
// table.
#include <gtest/gtest.h>

#include "firmware/base/bcd.hpp"
#include "firmware/base/delays.hpp"
#include "firmware/board/interrupt_handlers.hpp"
#include "firmware/board/system_clock.hpp"
#include "hal/sysctl.hpp"
#include "tests/support/firmware_fixture.hpp"

namespace {

class Services : public FirmwareTest {};

TEST_F(Services, DelaysWaitTheirArgumentAtTheSystemClock) {
    mcu_clock_init();
    struct Case {
        void (*wait)(std::uint32_t);
        std::uint32_t time;
        double seconds;
    };
    const Case cases[] = {{delay_ms, 1, 0.001},
                          {delay_ms, 100, 0.1},
                          {delay_ms, 10000, 10.0},
                          {delay_us, 10, 0.000010},
                          {delay_us, 1000, 0.001}};
    for (const Case& c : cases) {
        const std::uint64_t before = board.clock.now();
        c.wait(c.time);
        const double waited = sim::Clock::seconds(board.clock.now() - before);
        // Each wait first spends about 7 us on its arithmetic, as it does on the chip.
        EXPECT_NEAR(waited, c.seconds, c.seconds * 0.01 + 8e-6) << c.time;
    }
    const std::uint64_t before = board.clock.now();
    delay_ms(0);
    EXPECT_LT(board.clock.now() - before, 128u) << "0 returns at once, after its arithmetic";
}

TEST(Bcd, PackedDigitsToNumber) {
    struct Case {
        unsigned bcd, value;
    };
    for (const Case& c : {Case{0x00, 0}, Case{0x59, 59}, Case{0x32, 32}, Case{0x7F, 85}}) {
        EXPECT_EQ(bcd2bin(c.bcd), c.value) << std::hex << c.bcd;
    }
}

TEST_F(Services, ClockSetUpRecordsSixteenMegahertz) {
    EXPECT_EQ(ui32SysClkFreq, 0u) << "zero until the clock is set up";
    mcu_clock_init();
    EXPECT_EQ(ui32SysClkFreq, 16000000u);
    EXPECT_EQ(SysCtlClockGet(), 16000000u);
    EXPECT_EQ(board.sysctl.frequency(), 16000000u);
}

TEST(VectorTable, PositionsOfTheHandlers) {
    // The stack top is the linker script's: the image checks read it from the image itself.
    auto at = [](unsigned position) { return g_pfnVectors.handlers[position - 1]; };
    EXPECT_EQ(at(1), &ResetISR);
    EXPECT_EQ(at(2), &NmiSR);
    EXPECT_EQ(at(3), &FaultISR);
    EXPECT_EQ(at(21), &ISR_UART0);
    EXPECT_EQ(at(35), &ISR_Timer0);
    EXPECT_EQ(at(37), &ISR_Timer1);
    for (unsigned reserved :
         {7u, 8u, 9u, 10u, 13u, 57u, 58u, 68u, 69u, 80u, 83u, 88u, 107u, 123u, 124u, 130u, 131u}) {
        EXPECT_EQ(at(reserved), nullptr) << "position " << reserved;
    }
    for (unsigned other : {4u, 5u, 6u, 11u, 12u, 14u, 15u, 16u, 20u, 22u, 36u, 38u, 84u, 154u}) {
        EXPECT_EQ(at(other), &IntDefaultHandler) << "position " << other;
    }
}

TEST_F(Services, FaultHandlersParkTheProcessor) {
    for (auto handler : {NmiSR, FaultISR, IntDefaultHandler}) {
        board.processor_parked = false;
        EXPECT_EQ(sim::run_until(board, UINT64_MAX, handler), sim::RunEnd::Parked);
        EXPECT_TRUE(board.processor_parked);
    }
}

}  // namespace
