// The display bus cycles as the controller sees them on the pins.
#include <gtest/gtest.h>

#include "firmware/display/bus_cycles.hpp"
#include "tests/support/firmware_fixture.hpp"

namespace {

using CycleKind = sim::DisplayController::CycleKind;
using Bytes = std::vector<std::uint8_t>;

class BusCycles : public FirmwareTest {
  protected:
    void SetUp() override {
        bring_up_display_bus();
        board.display.record_cycles(true);
    }
};

TEST_F(BusCycles, AddressGoesOutLeastSignificantByteFirstAndDropsBitsAbove23) {
    struct Case {
        std::uint32_t address;
        Bytes bytes;
    };
    for (const Case& c :
         {Case{0x0002D0, {0xD0, 0x02, 0x00}}, Case{0xAB123456, {0x56, 0x34, 0x12}}}) {
        board.display.clear_cycles();
        write_address(c.address);
        EXPECT_EQ(bytes_of(CycleKind::AddressByte), c.bytes) << std::hex << c.address;
        board.display.clear_cycles();
        write_address_1(c.address);
        EXPECT_EQ(bytes_of(CycleKind::AddressByte), c.bytes)
            << "slowed cycle, " << std::hex << c.address;
    }
}

TEST_F(BusCycles, PixelGoesOutBlueGreenRedAndLandsAtTheAddress) {
    write_address(0x0002D0);
    red_data = 0x1C;
    green_data = 0x8D;
    blue_data = 0xFF;
    write_data();
    EXPECT_EQ(bytes_of(CycleKind::DataWrite), (Bytes{0xFF, 0x8D, 0x1C}));
    EXPECT_EQ(stored_pixel(0, 1), (sim::Rgb{0x1C, 0x8D, 0xFF}));
    EXPECT_EQ(board.display.stats().violations.total(), 0u);
}

TEST_F(BusCycles, RegisterWriteSendsAddressThenValueLowByteFirstAndDeselects) {
    TFT_Transfer_S1D13781(0x060804, 0x0002);
    EXPECT_EQ(bytes_of(CycleKind::AddressByte), (Bytes{0x04, 0x08, 0x06}));
    EXPECT_EQ(bytes_of(CycleKind::DataWrite), (Bytes{0x02, 0x00}));
    EXPECT_EQ(board.display.register_value(0x060804), 0x0002);
    // Idle afterwards: chip select high, address/data select low, both strobes high.
    EXPECT_EQ(board.port_k.levels() & 0x0F, 0x0B);
}

TEST_F(BusCycles, StatusReadIsOneAddressByteAndReturnsTheStatusByte) {
    TFT_IMAGE_READ();
    EXPECT_EQ(bytes_of(CycleKind::AddressByte), (Bytes{0x22}));
    const Bytes reads = bytes_of(CycleKind::DataRead);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(vndp_status, reads[0]);
    EXPECT_EQ(board.display.stats().status_reads, 1u);
    // The data lines are outputs again and the chip stays selected in the data phase.
    EXPECT_EQ(board.port_g.dir(), 0xFF);
    EXPECT_EQ(board.port_k.levels() & 0x0F, 0x07);
    EXPECT_EQ(board.display.stats().violations.total(), 0u);
}

TEST_F(BusCycles, PacingLoopsMakeCountPlusOnePasses) {
    for (auto loop : {Delay_ms, Delay_ms1}) {
        auto cost = [&](std::uint16_t count) {
            const std::uint64_t before = board.clock.now();
            loop(count);
            return board.clock.now() - before;
        };
        const std::uint64_t one_pass = cost(0);
        EXPECT_GT(one_pass, 0u) << "count 0 still makes one pass";
        EXPECT_EQ(cost(9), 10 * one_pass);
    }
    // The inner loop of Delay_ms counts to 100, that of Delay_ms1 to 5.
    auto pass_cost = [&](void (*loop)(std::uint16_t)) {
        const std::uint64_t before = board.clock.now();
        loop(0);
        return board.clock.now() - before;
    };
    EXPECT_GT(pass_cost(Delay_ms), 10 * pass_cost(Delay_ms1));
}

}  // namespace
