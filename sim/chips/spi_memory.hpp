// What the serial memory chip models share: the memory array and the framing of their commands on
// the SPI bus, one command per chip-select low period.
//
// The first byte of a command is the opcode; the chip decides how the bytes after it are framed:
// - a read: the address bytes, most significant first, then the byte at that address in each
//   following frame, the address counting up and wrapping from the last byte to the first;
// - an addressed command: the address bytes, then data bytes the chip takes itself;
// - a status read: the status register in every following frame, as it stands at that frame;
// - nothing more: the bytes up to the next rising chip select are ignored.
// Address bits above the chip's size are ignored. The chip drives the receive line only while it
// answers; otherwise the line stays released (all ones).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sim/chips/memory_image.hpp"
#include "sim/core/spi_device.hpp"
#include "sim/core/state_archive.hpp"

namespace sim {

class SpiMemory : public SpiDevice, public NonVolatileChip {
  public:
    // The opcodes and the status bit the serial memories have in common.
    static constexpr std::uint8_t kRead = 0x03;
    static constexpr std::uint8_t kWriteDisable = 0x04;
    static constexpr std::uint8_t kReadStatus = 0x05;
    static constexpr std::uint8_t kWriteEnable = 0x06;
    static constexpr std::uint8_t kStatusWriteEnabled = 0x02;

    void select() final;
    void deselect() final;
    std::uint8_t exchange(std::uint8_t from_master) final;

    std::span<const std::uint8_t> contents() const final { return memory_; }
    void load(std::span<const std::uint8_t> bytes) final;

    std::uint8_t byte(std::uint32_t address) const { return memory_[address & address_mask_]; }

    // The board lost power: from now on the chip hears nothing and leaves the receive line
    // released, and its contents stay as they are at this instant (what the chip keeps through
    // the power loss; see power_lost()).
    void power_off();
    bool powered() const { return powered_; }

    // The memory, the command in progress and the power; each chip adds its own latches.
    virtual void visit_state(StateArchive& archive);

  protected:
    // How the bytes after an opcode are framed.
    enum class Framing : std::uint8_t { Read, Addressed, Status, Ignore };

    // `size` is a power of two; every byte starts as `fresh`; an address takes `address_bytes`
    // bytes.
    SpiMemory(std::uint32_t size, std::uint8_t fresh, unsigned address_bytes);

    // What each chip decides for itself.

    // The status register a status read answers.
    virtual std::uint8_t status() const = 0;
    // Chip select fell: a new command begins.
    virtual void command_selected() {}
    // The opcode of the command: how the bytes after it are framed.
    virtual Framing opcode_received(std::uint8_t opcode) = 0;
    // A data byte of an addressed command at `address` (within the chip); returns the address
    // of the next data byte.
    virtual std::uint32_t data_received(std::uint8_t from_master, std::uint32_t address) = 0;
    // Chip select rose: the command ends, as received so far.
    virtual void command_deselected() = 0;
    // Power went at this instant: what the chip does to its contents (nothing by default: every
    // completed byte is kept, a command under way is lost).
    virtual void power_lost() {}

    // The command being received: its opcode, how many frames it has had, the address (once
    // complete, within the chip; for a read, that of the byte last shifted out).
    std::uint8_t command_opcode() const { return opcode_; }
    unsigned command_bytes() const { return bytes_in_command_; }
    std::uint32_t command_address() const { return address_; }

    std::span<std::uint8_t> memory() { return memory_; }
    std::uint32_t address_mask() const { return address_mask_; }

  private:
    enum class Phase : std::uint8_t { Opcode, Address, Data, Status, Ignore };

    std::vector<std::uint8_t> memory_;
    std::uint32_t address_mask_;
    unsigned bytes_per_address_;

    Phase phase_ = Phase::Ignore;
    bool reading_ = false;
    std::uint8_t opcode_ = 0;
    unsigned bytes_in_command_ = 0;
    unsigned address_bytes_received_ = 0;
    std::uint32_t address_ = 0;
    std::uint8_t output_ = kReleasedLine;
    bool powered_ = true;
};

}  // namespace sim
