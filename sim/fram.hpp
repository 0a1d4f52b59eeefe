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
// Address bits above the chip's size are ignored and the address wraps from the last byte to the
// first. Unknown opcodes are ignored up to the next rising chip select. The chip drives the receive
// line only while it answers; otherwise the line stays released (all ones).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sim/memory_image.hpp"
#include "sim/spi_device.hpp"

namespace sim {

class Fram final : public SpiDevice, public NonVolatileChip {
  public:
    static constexpr std::uint32_t kDefaultSize = 32 * 1024;

    static constexpr std::uint8_t kWrite = 0x02;
    static constexpr std::uint8_t kRead = 0x03;
    static constexpr std::uint8_t kWriteDisable = 0x04;
    static constexpr std::uint8_t kReadStatus = 0x05;
    static constexpr std::uint8_t kWriteEnable = 0x06;
    static constexpr std::uint8_t kStatusWriteEnabled = 0x02;

    // `size` is a power of two up to 64 KB; a fresh FRAM holds zeros.
    explicit Fram(std::uint32_t size = kDefaultSize);

    void select() override;
    void deselect() override;
    std::uint8_t exchange(std::uint8_t from_master) override;

    std::span<const std::uint8_t> contents() const override { return memory_; }
    void load(std::span<const std::uint8_t> bytes) override;

    std::uint8_t byte(std::uint32_t address) const { return memory_[address & address_mask_]; }
    bool write_enabled() const { return write_enabled_; }

  private:
    enum class Phase : std::uint8_t { Opcode, Address, Data, Status, Ignore };

    std::uint8_t status() const { return write_enabled_ ? kStatusWriteEnabled : 0; }

    std::vector<std::uint8_t> memory_;
    std::uint32_t address_mask_;
    bool write_enabled_ = false;

    Phase phase_ = Phase::Ignore;
    std::uint8_t opcode_ = 0;
    unsigned bytes_in_command_ = 0;
    unsigned address_bytes_ = 0;
    std::uint32_t address_ = 0;
    bool wrote_ = false;
    std::uint8_t output_ = kReleasedLine;
};

}  // namespace sim
