// Model of a serial NOR flash of the Winbond W25Q family with 24-bit addresses (4 MB by default),
// as it answers on an SPI bus.
//
// Commands (one per chip-select low period; the first byte is the opcode):
// - 0x06 write enable, 0x04 write disable: set or clear the write-enable latch (WEL) when chip
//   select rises straight after the opcode;
// - 0x05 read status register 1: bit 0 BUSY, bit 1 WEL, in every following frame, always current;
// - 0x03 read data: three address bytes, then the byte at that address in each following frame,
//   the address counting up and wrapping at the end of the chip;
// - 0x02 page program: three address bytes and at least one data byte; the data bytes fill the
//   256-byte page from the address on, wrapping to the start of the same page (later bytes replace
//   earlier ones at the same place). Programming only clears bits: each byte becomes old AND new;
// - 0x20, 0x52, 0xD8: erase the 4 KB sector, 32 KB block or 64 KB block holding the address (three
//   address bytes, nothing more) to 0xFF; 0xC7 or 0x60 (the opcode alone) erase the whole chip.
// Program and erase need WEL and start when chip select rises; the chip is then busy for the time
// of the operation in virtual time, ignores every command but the status read, and on completion
// holds the new contents and clears WEL. A command with the wrong number of bytes is not carried
// out. Address bits above the chip's size are ignored. The chip drives the receive line only
// while it answers; otherwise the line stays released (all ones).
//
// The new contents appear all at once when the operation completes: a run stopped before that
// leaves the contents of before the operation.
//
// Power lost during a program or erase (power_off()) leaves what the data sheet allows for an
// interrupted operation, undefined contents in the range, modelled deterministically from the
// time elapsed since the operation started, elapsed / its time = f:
// - a page program programs the bytes the command carried one after another in the order of
//   their place in the page, each in an equal share of the program time: the first
//   floor(f x count) of them hold old AND new, the others their old value;
// - an erase erases the range from its first byte on, at an even pace: the first
//   floor(f x length) bytes hold 0xFF, the others their old value.
// A command still being received when the power goes is not carried out.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/chips/spi_memory.hpp"
#include "sim/core/clock.hpp"

namespace sim {

// Size and operation times of a flash chip. The times are those a W25Q32-class data sheet gives as
// typical, to their order of magnitude: page program 0.7 ms, 4 KB sector erase 45 ms, 32 KB block
// erase 120 ms, 64 KB block erase 150 ms, chip erase 10 s.
struct NorFlashDescription {
    std::uint32_t size;
    std::uint64_t page_program_cycles;
    std::uint64_t sector_erase_cycles;
    std::uint64_t block32_erase_cycles;
    std::uint64_t block64_erase_cycles;
    std::uint64_t chip_erase_cycles;
};

inline constexpr NorFlashDescription kW25Q32{
    4 * 1024 * 1024,
    Clock::cycles_from_seconds(0.0007),
    Clock::cycles_from_seconds(0.045),
    Clock::cycles_from_seconds(0.120),
    Clock::cycles_from_seconds(0.150),
    Clock::cycles_from_seconds(10.0),
};

class NorFlash final : public SpiMemory, public ClockEventOwner {
  public:
    static constexpr std::uint32_t kPageSize = 256;
    static constexpr std::uint32_t kSectorSize = 4 * 1024;
    static constexpr std::uint32_t kBlock32Size = 32 * 1024;
    static constexpr std::uint32_t kBlock64Size = 64 * 1024;

    static constexpr std::uint8_t kPageProgram = 0x02;
    static constexpr std::uint8_t kSectorErase = 0x20;
    static constexpr std::uint8_t kBlock32Erase = 0x52;
    static constexpr std::uint8_t kBlock64Erase = 0xD8;
    static constexpr std::uint8_t kChipErase = 0xC7;
    static constexpr std::uint8_t kChipEraseAlternative = 0x60;

    static constexpr std::uint8_t kStatusBusy = 0x01;
    static constexpr std::uint8_t kErased = 0xFF;

    // `description.size` is a power of two of at least 64 KB; a fresh flash is erased.
    explicit NorFlash(Clock& clock, const NorFlashDescription& description = kW25Q32);

    std::uint8_t status() const override;
    bool busy() const { return stuck_busy_ || operation_pending_; }
    bool write_enabled() const { return write_enabled_; }
    const NorFlashDescription& description() const { return description_; }

    // A fault: the chip reports busy for good and so ignores everything but the status read.
    void set_stuck_busy(bool stuck) { stuck_busy_ = stuck; }

    // The program or erase of that number is over.
    void clock_event(std::uint64_t operation) override { complete_operation(operation); }
    void visit_state(StateArchive& archive) override;

  private:
    void command_selected() override;
    Framing opcode_received(std::uint8_t opcode) override;
    std::uint32_t data_received(std::uint8_t from_master, std::uint32_t address) override;
    void command_deselected() override;
    void power_lost() override;

    void carry_out_command();
    void start_erase(std::uint32_t first, std::uint32_t length, std::uint64_t cycles);
    void start_operation(std::uint64_t cycles);
    void complete_operation(std::uint64_t operation);

    Clock& clock_;
    NorFlashDescription description_;
    bool write_enabled_ = false;
    bool stuck_busy_ = false;

    // The command being received: refused for a busy chip, the data of a page program.
    bool ignored_while_busy_ = false;
    std::array<std::uint8_t, kPageSize> page_data_{};
    std::array<bool, kPageSize> page_written_{};

    // The program or erase in progress: what it will store where.
    bool operation_pending_ = false;
    std::uint64_t operations_started_ = 0;
    std::uint32_t pending_first_ = 0;
    std::vector<std::uint8_t> pending_bytes_;
    std::uint64_t pending_started_ = 0;  // cycle at which it started
    std::uint64_t pending_cycles_ = 0;   // and how long it takes
    // For a page program: the places in the page the command carried bytes for, in page order
    // (empty for an erase).
    std::vector<std::uint32_t> pending_programmed_;
};

}  // namespace sim
