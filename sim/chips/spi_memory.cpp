#include "sim/chips/spi_memory.hpp"

#include <algorithm>

namespace sim {

SpiMemory::SpiMemory(std::uint32_t size, std::uint8_t fresh, unsigned address_bytes)
    : memory_(size, fresh), address_mask_(size - 1), bytes_per_address_(address_bytes) {}

void SpiMemory::visit_state(StateArchive& archive) {
    archive.expect(static_cast<std::uint32_t>(memory_.size()));
    archive.bytes(memory_);
    archive.values(phase_, reading_, opcode_, bytes_in_command_, address_bytes_received_, address_,
                   output_, powered_);
}

void SpiMemory::load(std::span<const std::uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), memory_.size()), memory_.begin());
}

void SpiMemory::power_off() {
    if (!powered_) {
        return;
    }
    power_lost();
    powered_ = false;
    phase_ = Phase::Ignore;
    output_ = kReleasedLine;
}

void SpiMemory::select() {
    if (!powered_) {
        return;
    }
    phase_ = Phase::Opcode;
    bytes_in_command_ = 0;
    address_bytes_received_ = 0;
    address_ = 0;
    output_ = kReleasedLine;
    command_selected();
}

std::uint8_t SpiMemory::exchange(std::uint8_t from_master) {
    if (!powered_) {
        return kReleasedLine;
    }
    const std::uint8_t to_master = phase_ == Phase::Status ? status() : output_;
    ++bytes_in_command_;
    switch (phase_) {
        case Phase::Opcode: {
            opcode_ = from_master;
            const Framing framing = opcode_received(from_master);
            reading_ = framing == Framing::Read;
            if (framing == Framing::Status) {
                phase_ = Phase::Status;
            } else if (framing == Framing::Ignore) {
                phase_ = Phase::Ignore;
            } else {
                phase_ = Phase::Address;
            }
            break;
        }
        case Phase::Address:
            address_ = (address_ << 8) | from_master;
            if (++address_bytes_received_ == bytes_per_address_) {
                address_ &= address_mask_;
                phase_ = Phase::Data;
                if (reading_) {
                    output_ = memory_[address_];
                }
            }
            break;
        case Phase::Data:
            if (reading_) {
                address_ = (address_ + 1) & address_mask_;
                output_ = memory_[address_];
            } else {
                address_ = data_received(from_master, address_);
            }
            break;
        case Phase::Status:
        case Phase::Ignore:
            break;
    }
    return to_master;
}

void SpiMemory::deselect() {
    if (!powered_) {
        return;
    }
    command_deselected();
    phase_ = Phase::Ignore;
    bytes_in_command_ = 0;
    output_ = kReleasedLine;
}

}  // namespace sim
