// Model of a serial FRAM with 16-bit addresses (32 KB by default), as it answers on an SPI bus.
//
// Commands (one per chip-select low period; the first byte is the opcode):
// - 0x06 write enable, 0x04 write disable: set or clear the write-enable latch when chip select
//   rises straight after the opcode;
// - 0x05 read status: the status register (bit 1 the latch) in every following frame;
// - 0x03 read: two address bytes, high first, then the byte at that address in each following
//   frame, the address counting up;
// - 0x02 write: two address bytes, then data bytes stored at once, the address counting up. With
//   the latch clear the write is ignored; the end of a write clears the latch.
// Each data byte is stored as its last bit is clocked in, so a write cut short (chip select rising
// early, or the power going) keeps every byte completed before.
// Address bits above the chip's size are ignored and the address wraps from the last byte to the
// first. Unknown opcodes are ignored up to the next rising chip select.
#pragma once

#include <cstdint>

#include "sim/chips/spi_memory.hpp"

namespace sim {

class Fram final : public SpiMemory {
  public:
    static constexpr std::uint32_t kDefaultSize = 32 * 1024;

    static constexpr std::uint8_t kWrite = 0x02;

    // `size` is a power of two up to 64 KB; a fresh FRAM holds zeros.
    explicit Fram(std::uint32_t size = kDefaultSize);

    bool write_enabled() const { return write_enabled_; }

    // A fault: the whole array is write-protected (the block-protect bits BP1 and BP0 set, held by
    // the write-protect pin): writes are taken on the bus and ignored, the latch still works, and
    // the status register shows BP1 and BP0.
    static constexpr std::uint8_t kStatusBlockProtect = 0x0C;
    void set_write_protected(bool protect) { write_protected_ = protect; }

    void visit_state(StateArchive& archive) override {
        SpiMemory::visit_state(archive);
        archive.values(write_enabled_, write_protected_, wrote_);
    }

  private:
    std::uint8_t status() const override {
        return static_cast<std::uint8_t>((write_enabled_ ? kStatusWriteEnabled : 0) |
                                         (write_protected_ ? kStatusBlockProtect : 0));
    }
    void command_selected() override { wrote_ = false; }
    Framing opcode_received(std::uint8_t opcode) override;
    std::uint32_t data_received(std::uint8_t from_master, std::uint32_t address) override;
    void command_deselected() override;
    void power_lost() override;

    bool write_enabled_ = false;
    bool write_protected_ = false;
    // The write being received has stored at least one byte.
    bool wrote_ = false;
};

}  // namespace sim
