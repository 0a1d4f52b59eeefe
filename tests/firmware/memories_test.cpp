// The serial-memory driver on the simulated board, observed from outside: the SSI model's record of
// each chip-select period, the chips' contents, pin levels and virtual time.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "firmware/board/serial_memories.hpp"
#include "sim/board/runner.hpp"
#include "tests/support/bounded_run.hpp"
#include "tests/support/firmware_fixture.hpp"
#include "tests/support/spi_memory_commands.hpp"

namespace {

namespace spi_memory = test_support::spi_memory;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kFramSelect = 0x02;   // PD1
constexpr std::uint8_t kFlashSelect = 0x10;  // PH4
const Bytes kStatusPoll{spi_memory::kRdsr, 0x00};

class Memories : public FirmwareTest {
  protected:
    void SetUp() override {
        mcu_clock_init();
        Init_SSI1();
        board.ssi1.clear_transactions();
    }

    // The bytes sent in each selection of `chip`, in order.
    std::vector<Bytes> commands_to(const sim::SpiDevice& chip) const {
        std::vector<Bytes> commands;
        for (const auto& t : board.ssi1.transactions()) {
            if (t.device == &chip) {
                commands.push_back(t.sent);
            }
        }
        return commands;
    }
    bool both_chip_selects_high() const {
        return (board.port_d.levels() & kFramSelect) != 0 &&
               (board.port_h.levels() & kFlashSelect) != 0;
    }
    sim::RunEnd run_for_at_most(double seconds, std::function<void()> body) {
        return test_support::run_for_at_most(board, seconds, std::move(body));
    }
    void fill_flash(std::uint8_t value) {
        board.flash.load(std::vector<std::uint8_t>(board.flash.contents().size(), value));
    }
};

TEST_F(Memories, SetUpMakesSpiMode0MasterOnTheRightPins) {
    EXPECT_EQ(board.ssi1.read(sim::ssi_reg::CR0), 0x0007u) << "SPI mode 0, 8-bit frames, SCR 0";
    EXPECT_EQ(board.ssi1.read(sim::ssi_reg::CPSR), 2u);
    EXPECT_EQ(board.ssi1.read(sim::ssi_reg::CR1), sim::ssi_reg::CR1_SSE) << "enabled master";
    EXPECT_DOUBLE_EQ(board.ssi1.bit_rate(), 8e6) << "5 Mbit/s asked of a 16 MHz clock";
    EXPECT_TRUE(board.ssi1.pins_routed());
    EXPECT_EQ(board.port_d.pctl() & 0xFF0F, 0x2202u) << "PD0, PD2, PD3 carry SSI1";
    EXPECT_EQ(board.port_d.driven() & kFramSelect, kFramSelect);
    EXPECT_EQ(board.port_h.driven() & kFlashSelect, kFlashSelect);
    EXPECT_EQ(board.bus.counters().unclocked, 0u);
}

// Each operation's commands as the chips see them; an erase then polls the status until the flash
// is done.
TEST_F(Memories, OperationsSendTheirCommands) {
    struct Case {
        const char* name;
        std::function<std::uint8_t()> operation;
        const sim::SpiDevice& chip;
        std::vector<Bytes> commands;
        bool then_polls;
        std::uint8_t result;
    };
    const Case cases[] = {
        {"FRAM write drops address bits 16 and up",
         [] { return write_memory_fram(0x12345, 0xA5), std::uint8_t{0}; },
         board.fram,
         {{spi_memory::kWren}, {spi_memory::kWrite, 0x23, 0x45, 0xA5}, {spi_memory::kWrdi}},
         false,
         0},
        {"FRAM read",
         [] { return read_memory_fram(0x12345); },
         board.fram,
         {{spi_memory::kRead, 0x23, 0x45, 0x00}},
         false,
         0xA5},
        {"flash read drops address bits 24 and up",
         [] { return read_memory_winbond(0x01020304); },
         board.flash,
         {{spi_memory::kRead, 0x02, 0x03, 0x04, 0x00}},
         false,
         0xFF},
        {"flash write",
         [] { return write_memory_winbond(0x01020304, 0x5A), std::uint8_t{0}; },
         board.flash,
         {{spi_memory::kWren}, {spi_memory::kWrite, 0x02, 0x03, 0x04, 0x5A}, {spi_memory::kWrdi}},
         true,
         0},
        {"flash read after the write",
         [] { return read_memory_winbond(0x020304); },
         board.flash,
         {{spi_memory::kRead, 0x02, 0x03, 0x04, 0x00}},
         false,
         0x5A},
        {"sector erase",
         [] { return erase_memory_winbond(0x12345, spi_memory::kSectorErase); },
         board.flash,
         {{spi_memory::kWren}, {spi_memory::kSectorErase, 0x01, 0x23, 0x45}},
         true,
         0x55},
        {"32 KB block erase",
         [] { return erase_memory_winbond(0x12345, spi_memory::kBlockErase32); },
         board.flash,
         {{spi_memory::kWren}, {spi_memory::kBlockErase32, 0x01, 0x23, 0x45}},
         true,
         0x55},
        {"64 KB block erase",
         [] { return erase_memory_winbond(0xFF012345, spi_memory::kBlockErase64); },
         board.flash,
         {{spi_memory::kWren}, {spi_memory::kBlockErase64, 0x01, 0x23, 0x45}},
         true,
         0x55},
        {"chip erase 0x60",
         [] { return erase_memory_winbond(0x12345, spi_memory::kChipEraseToo); },
         board.flash,
         {{spi_memory::kWren}, {spi_memory::kChipEraseToo}},
         true,
         0x55},
        {"chip erase 0xC7",
         [] { return erase_memory_winbond(0x12345, spi_memory::kChipErase); },
         board.flash,
         {{spi_memory::kWren}, {spi_memory::kChipErase}},
         true,
         0x55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.ssi1.clear_transactions();
        EXPECT_EQ(c.operation(), c.result);

        const std::vector<Bytes> commands = commands_to(c.chip);
        ASSERT_GE(commands.size(), c.commands.size());
        EXPECT_EQ(std::vector<Bytes>(commands.begin(), commands.begin() + c.commands.size()),
                  c.commands);
        const auto& record = board.ssi1.transactions();
        if (c.then_polls) {
            ASSERT_GT(commands.size(), c.commands.size()) << "no status poll";
            for (std::size_t i = c.commands.size(); i < commands.size(); ++i) {
                EXPECT_EQ(commands[i], kStatusPoll);
            }
            EXPECT_EQ(record.back().received[1] & spi_memory::kBusy, 0)
                << "the last poll saw the flash done";
            EXPECT_FALSE(board.flash.busy());
        } else {
            EXPECT_EQ(commands.size(), c.commands.size());
        }
        for (const auto& t : record) {
            EXPECT_EQ(t.device, &c.chip) << "the other chip was selected";
        }
        EXPECT_TRUE(both_chip_selects_high());
        EXPECT_EQ(board.ssi1.stats().unselected_frames, 0u);
    }
}

TEST_F(Memories, WrittenBytesReadBack) {
    struct Case {
        std::uint32_t address;
        std::uint8_t data;
    };
    const Case cases[] = {{0x0000, 0x01}, {0x7FFF, 0x80}, {0x1234, 0xA5}, {0x4000, 0x00}};
    for (const Case& c : cases) {
        write_memory_fram(c.address, c.data);
        write_memory_winbond(c.address << 7, c.data);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(read_memory_fram(c.address), c.data);
        EXPECT_EQ(read_memory_fram(c.address + 0x8000), c.data) << "the FRAM wraps at 32 KB";
        EXPECT_EQ(read_memory_winbond(c.address << 7), c.data);
    }
}

// A write returns once the flash has finished programming, so the next write is heard.
TEST_F(Memories, FlashWriteFollowedByAnotherWriteKeepsBoth) {
    const std::uint64_t start = board.clock.now();
    write_memory_winbond(0x000100, 0x11);
    EXPECT_FALSE(board.flash.busy());
    EXPECT_GE(board.clock.now() - start, sim::Clock::cycles_from_seconds(0.0007));
    write_memory_winbond(0x000101, 0x22);
    EXPECT_EQ(read_memory_winbond(0x000100), 0x11);
    EXPECT_EQ(read_memory_winbond(0x000101), 0x22);
}

TEST_F(Memories, EraseClearsItsRegionOnly) {
    struct Case {
        std::uint8_t command;
        std::uint32_t first;
        std::uint32_t size;
    };
    const Case cases[] = {
        {spi_memory::kSectorErase, 0x012000, 0x1000},
        {spi_memory::kBlockErase32, 0x010000, 0x8000},
        {spi_memory::kBlockErase64, 0x010000, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        fill_flash(0x00);
        EXPECT_EQ(erase_memory_winbond(0x012345, c.command), 0x55);
        EXPECT_EQ(read_memory_winbond(c.first - 1), 0x00);
        EXPECT_EQ(read_memory_winbond(c.first), 0xFF);
        EXPECT_EQ(read_memory_winbond(c.first + c.size - 1), 0xFF);
        EXPECT_EQ(read_memory_winbond(c.first + c.size), 0x00);
    }
}

TEST_F(Memories, UnknownEraseCommandSendsNothingAndChangesNothing) {
    fill_flash(0x00);
    for (const std::uint8_t command : Bytes{0x00, 0x02, 0x06, 0x21, 0x99, 0xFF}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(erase_memory_winbond(0x012345, command), 0x00);
        EXPECT_TRUE(board.ssi1.transactions().empty());
        EXPECT_EQ(board.ssi1.stats().frames, 0u);
        EXPECT_FALSE(board.flash.write_enabled());
    }
    EXPECT_EQ(std::count(board.flash.contents().begin(), board.flash.contents().end(), 0x00),
              static_cast<long>(board.flash.contents().size()));
}

TEST_F(Memories, ReadsLeaveJustTheirByteInTheReceiveWord) {
    write_memory_fram(0x0010, 0xC3);
    write_memory_winbond(0x0010, 0x3C);
    pui32DataRx[0] = 0xFFFFFF00;
    EXPECT_EQ(read_memory_fram(0x0010), 0xC3);
    EXPECT_EQ(pui32DataRx[0], 0xC3u);
    pui32DataRx[0] = 0xFFFFFF00;
    EXPECT_EQ(read_memory_winbond(0x0010), 0x3C);
    EXPECT_EQ(pui32DataRx[0], 0x3Cu);
}

// A flash that never finishes: the erase gives up with 0xAA no earlier than the slowest erase of
// its kind may take (a W25Q32-class data sheet's maximum) and soon after it.
TEST_F(Memories, EraseOfAStuckFlashEndsAtItsLimit) {
    struct Case {
        std::uint8_t command;
        double longest_seconds;
    };
    const Case cases[] = {
        {spi_memory::kSectorErase, 0.4},   {spi_memory::kBlockErase32, 1.6},
        {spi_memory::kBlockErase64, 2.0},  {spi_memory::kChipErase, 50.0},
        {spi_memory::kChipEraseToo, 50.0},
    };
    board.flash.set_stuck_busy(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::uint8_t result = 0;
        const std::uint64_t start = board.clock.now();
        ASSERT_EQ(run_for_at_most(2 * c.longest_seconds,
                                  [&] { result = erase_memory_winbond(0x1000, c.command); }),
                  sim::RunEnd::Returned);
        const double waited = sim::Clock::seconds(board.clock.now() - start);
        EXPECT_EQ(result, 0xAA);
        EXPECT_GE(waited, c.longest_seconds);
        EXPECT_LE(waited, c.longest_seconds * 1.5);
        EXPECT_EQ(start_erase_timeout, 0u);
        EXPECT_NE(count_erase_timeout, 0u);
        EXPECT_TRUE(both_chip_selects_high());
    }
}

// The program wait ends no earlier than the slowest program may take (3 ms) and soon after.
TEST_F(Memories, WriteToAStuckFlashReturnsAfterTheLongestProgramTime) {
    board.flash.set_stuck_busy(true);
    const std::uint64_t start = board.clock.now();
    ASSERT_EQ(run_for_at_most(1.0, [] { write_memory_winbond(0x0200, 0x12); }),
              sim::RunEnd::Returned);
    const double waited = sim::Clock::seconds(board.clock.now() - start);
    // 61 polls of the 50 us pause and the status read's code, about 78 us each on the chip.
    EXPECT_GE(waited, 0.003);
    EXPECT_LE(waited, 0.005);
    EXPECT_EQ(board.flash.byte(0x0200), 0xFF);
}

TEST_F(Memories, EraseEndedFromOutsideReturnsUnfinished) {
    board.clock.schedule_at(board.clock.now() + sim::Clock::cycles_from_seconds(0.010),
                            [] { start_erase_timeout = 0; });
    const std::uint64_t start = board.clock.now();
    EXPECT_EQ(erase_memory_winbond(0x1000, spi_memory::kSectorErase), 0xAA);
    EXPECT_LT(sim::Clock::seconds(board.clock.now() - start), 0.012);
    EXPECT_TRUE(board.flash.busy()) << "the erase goes on in the chip";
}

// A chip missing from the board: nothing drives the receive line, which reads 0xFF.
TEST_F(Memories, MissingChipsReadAsOnesAndNothingHangs) {
    board.ssi1.detach(board.fram);
    board.ssi1.detach(board.flash);
    std::uint8_t fram = 0;
    std::uint8_t flash = 0;
    std::uint8_t erase = 0;
    ASSERT_EQ(run_for_at_most(5.0,
                              [&] {
                                  write_memory_fram(0x0010, 0x12);
                                  fram = read_memory_fram(0x0010);
                                  write_memory_winbond(0x0010, 0x12);
                                  flash = read_memory_winbond(0x0010);
                                  erase = erase_memory_winbond(0x0010, spi_memory::kSectorErase);
                              }),
              sim::RunEnd::Returned);
    EXPECT_EQ(fram, 0xFF);
    EXPECT_EQ(flash, 0xFF);
    EXPECT_EQ(erase, 0xAA) << "a status of all ones reads busy";
    EXPECT_EQ(board.fram.byte(0x0010), 0x00);
}

}  // namespace
