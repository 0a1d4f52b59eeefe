// Controller bring-up: the register sequence as the controller receives it.
#include <gtest/gtest.h>

#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/controller.hpp"
#include "tests/support/firmware_fixture.hpp"

namespace {

using Write = sim::DisplayController::RegisterWrite;

// The start-up register sequence of the panel, then the two main-layer writes of the screen clear.
const std::vector<Write> kExpectedInit = {
    {0x060806, 0x0100}, {0x060804, 0x0000}, {0x060810, 0x0000}, {0x060812, 0x000B},
    {0x060814, 0x0020}, {0x060816, 0x0009}, {0x060810, 0x0001}, {0x060804, 0x0002},
    {0x060820, 0x00AF}, {0x060822, 0x0000}, {0x060824, 0x0028}, {0x060826, 0x0058},
    {0x060828, 0x00F0}, {0x06082A, 0x0016}, {0x06082C, 0x001E}, {0x06082E, 0x0014},
    {0x060830, 0x0003}, {0x060832, 0x0004}, {0x060834, 0x0010}, {0x060840, 0x0008},
    {0x060842, 0x0000}, {0x060844, 0x0000}, {0x060850, 0x0000}, {0x060852, 0x8400},
    {0x060854, 0x0003}, {0x060860, 0x0001}, {0x060862, 0x0040}, {0x060864, 0x0000},
    {0x060866, 0x0000}, {0x060868, 0x0000}, {0x0608D0, 0x0007}, {0x0608D2, 0x0007},
    {0x0608D4, 0x0008}, {0x06080A, 0x7F1F}, {0x060822, 0x0021}, {0x060842, 0x0000},
    {0x060844, 0x0000},
};

class Controller : public FirmwareTest {
  protected:
    void SetUp() override { bring_up_display_bus(); }
};

TEST_F(Controller, InitWritesTheSequenceInOrderAndEndsWithTheMainLayer) {
    TFT_Init();
    EXPECT_EQ(board.display.register_writes(), kExpectedInit);
    EXPECT_EQ(board.display.stats().status_reads, 1u) << "the screen clear reads the status once";
    EXPECT_TRUE(board.display.panel_on());
    EXPECT_EQ(board.display.stats().violations.total(), 0u);
}

TEST_F(Controller, InitWaitsAroundTheSwitchToNormalMode) {
    const std::uint64_t start = board.clock.now();
    TFT_Init();
    // Two one-second waits before power-save mode 0: the sequence cannot take less.
    EXPECT_GT(sim::Clock::seconds(board.clock.now() - start), 2.0);
}

TEST_F(Controller, MainLayerStartIsSplitIntoTwoHalves) {
    TFT_Display_Area_for_main_layer(0x00012C00);
    const auto& writes = board.display.register_writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], (Write{0x060842, 0x2C00}));
    EXPECT_EQ(writes[1], (Write{0x060844, 0x0001}));
    EXPECT_EQ(board.display.main_layer_start(), 0x00012C00u);
}

TEST_F(Controller, ScreenClearRepeatsStatusReadAndTheTwoWrites) {
    TFT_Display_Area_for_main_layer(0x00012C00);
    TFT_SCREEN_CLEAR_FUNC();
    TFT_SCREEN_CLEAR_FUNC();
    const auto& writes = board.display.register_writes();
    ASSERT_EQ(writes.size(), 6u);
    for (std::size_t i = 2; i < 6; i += 2) {
        EXPECT_EQ(writes[i], (Write{0x060842, 0}));
        EXPECT_EQ(writes[i + 1], (Write{0x060844, 0}));
    }
    EXPECT_EQ(board.display.stats().status_reads, 3u);
    EXPECT_EQ(board.display.main_layer_start(), 0u);
}

TEST_F(Controller, PowerModeWritesTheModeNumber) {
    for (unsigned mode : {0u, 1u, 2u}) {
        TFT_SET_PSM0_0R_PSM1_OR_NMM_SEQUENCE(mode);
        EXPECT_EQ(board.display.register_value(0x060804), mode);
        EXPECT_EQ(board.display.panel_on(), mode == 2);
    }
}

}  // namespace
