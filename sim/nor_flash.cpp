#include "sim/nor_flash.hpp"

#include <algorithm>

namespace sim {

namespace {
constexpr unsigned kAddressBytes = 3;
constexpr unsigned kAddressedCommandBytes = 1 + kAddressBytes;
}  // namespace

NorFlash::NorFlash(Clock& clock, const NorFlashDescription& description)
    : clock_(clock),
      description_(description),
      memory_(description.size, kErased),
      address_mask_(description.size - 1) {}

void NorFlash::load(std::span<const std::uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), memory_.size()), memory_.begin());
}

std::uint8_t NorFlash::status() const {
    const unsigned busy_bit = busy() ? kStatusBusy : 0u;
    const unsigned latch_bit = write_enabled_ ? kStatusWriteEnabled : 0u;
    return static_cast<std::uint8_t>(busy_bit | latch_bit);
}

void NorFlash::select() {
    phase_ = Phase::Opcode;
    bytes_in_command_ = 0;
    address_bytes_ = 0;
    address_ = 0;
    output_ = kReleasedLine;
    ignored_while_busy_ = false;
    page_written_.fill(false);
}

std::uint8_t NorFlash::exchange(std::uint8_t from_master) {
    const std::uint8_t to_master = phase_ == Phase::Status ? status() : output_;
    ++bytes_in_command_;
    switch (phase_) {
        case Phase::Opcode:
            opcode_ = from_master;
            if (busy() && from_master != kReadStatus) {
                ignored_while_busy_ = true;
                phase_ = Phase::Ignore;
                break;
            }
            switch (from_master) {
                case kReadStatus:
                    phase_ = Phase::Status;
                    break;
                case kRead:
                case kPageProgram:
                case kSectorErase:
                case kBlock32Erase:
                case kBlock64Erase:
                    phase_ = Phase::Address;
                    break;
                default:
                    phase_ = Phase::Ignore;
                    break;  // ends with the opcode, or unknown
            }
            break;
        case Phase::Address:
            address_ = (address_ << 8) | from_master;
            if (++address_bytes_ == kAddressBytes) {
                address_ &= address_mask_;
                phase_ = Phase::Data;
                if (opcode_ == kRead) {
                    output_ = memory_[address_];
                }
            }
            break;
        case Phase::Data:
            if (opcode_ == kRead) {
                address_ = (address_ + 1) & address_mask_;
                output_ = memory_[address_];
            } else if (opcode_ == kPageProgram) {
                const std::uint32_t offset = address_ % kPageSize;
                page_data_[offset] = from_master;
                page_written_[offset] = true;
                address_ = (address_ - offset) + (offset + 1) % kPageSize;
            }
            break;
        case Phase::Status:
        case Phase::Ignore:
            break;
    }
    return to_master;
}

void NorFlash::deselect() {
    if (bytes_in_command_ > 0 && !ignored_while_busy_) {
        carry_out_command();
    }
    ignored_while_busy_ = false;
    phase_ = Phase::Ignore;
    bytes_in_command_ = 0;
    output_ = kReleasedLine;
}

void NorFlash::carry_out_command() {
    if (busy()) {
        return;
    }
    const bool opcode_alone = bytes_in_command_ == 1;
    switch (opcode_) {
        case kWriteEnable:
            if (opcode_alone) {
                write_enabled_ = true;
            }
            break;
        case kWriteDisable:
            if (opcode_alone) {
                write_enabled_ = false;
            }
            break;
        case kPageProgram: {
            if (!write_enabled_ || bytes_in_command_ <= kAddressedCommandBytes) {
                break;
            }
            const std::uint32_t page = address_ - address_ % kPageSize;
            pending_first_ = page;
            pending_bytes_.assign(memory_.begin() + page, memory_.begin() + page + kPageSize);
            for (std::uint32_t offset = 0; offset < kPageSize; ++offset) {
                if (page_written_[offset]) {
                    pending_bytes_[offset] &= page_data_[offset];
                }
            }
            start_operation(description_.page_program_cycles);
            break;
        }
        case kSectorErase:
        case kBlock32Erase:
        case kBlock64Erase: {
            if (!write_enabled_ || bytes_in_command_ != kAddressedCommandBytes) {
                break;
            }
            if (opcode_ == kSectorErase) {
                start_erase(address_, kSectorSize, description_.sector_erase_cycles);
            } else if (opcode_ == kBlock32Erase) {
                start_erase(address_, kBlock32Size, description_.block32_erase_cycles);
            } else {
                start_erase(address_, kBlock64Size, description_.block64_erase_cycles);
            }
            break;
        }
        case kChipErase:
        case kChipEraseAlternative:
            if (write_enabled_ && opcode_alone) {
                start_erase(0, description_.size, description_.chip_erase_cycles);
            }
            break;
        default:
            break;
    }
}

void NorFlash::start_erase(std::uint32_t address, std::uint32_t length, std::uint64_t cycles) {
    pending_first_ = address - address % length;
    pending_bytes_.assign(length, kErased);
    start_operation(cycles);
}

void NorFlash::start_operation(std::uint64_t cycles) {
    operation_pending_ = true;
    const std::uint64_t operation = ++operations_started_;
    clock_.schedule_at(clock_.now() + cycles, [this, operation] { complete_operation(operation); });
}

void NorFlash::complete_operation(std::uint64_t operation) {
    if (!operation_pending_ || operation != operations_started_) {
        return;
    }
    std::copy(pending_bytes_.begin(), pending_bytes_.end(), memory_.begin() + pending_first_);
    pending_bytes_.clear();
    pending_bytes_.shrink_to_fit();
    operation_pending_ = false;
    write_enabled_ = false;
    committed();
}

}  // namespace sim
