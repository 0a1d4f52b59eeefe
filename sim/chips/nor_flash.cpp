#include "sim/chips/nor_flash.hpp"

#include <algorithm>

namespace sim {

namespace {
constexpr unsigned kFlashAddressBytes = 3;
constexpr unsigned kFlashAddressedCommandBytes = 1 + kFlashAddressBytes;
}  // namespace

NorFlash::NorFlash(Clock& clock, const NorFlashDescription& description)
    : SpiMemory(description.size, kErased, kFlashAddressBytes),
      clock_(clock),
      description_(description) {
    clock_.adopt(*this);
}

void NorFlash::visit_state(StateArchive& archive) {
    SpiMemory::visit_state(archive);
    archive.values(write_enabled_, stuck_busy_, ignored_while_busy_, page_data_, page_written_,
                   operation_pending_, operations_started_, pending_first_, pending_bytes_,
                   pending_started_, pending_cycles_, pending_programmed_);
}

std::uint8_t NorFlash::status() const {
    const unsigned busy_bit = busy() ? kStatusBusy : 0u;
    const unsigned latch_bit = write_enabled_ ? kStatusWriteEnabled : 0u;
    return static_cast<std::uint8_t>(busy_bit | latch_bit);
}

void NorFlash::command_selected() {
    ignored_while_busy_ = false;
    page_written_.fill(false);
}

SpiMemory::Framing NorFlash::opcode_received(std::uint8_t opcode) {
    if (busy() && opcode != kReadStatus) {
        ignored_while_busy_ = true;
        return Framing::Ignore;
    }
    switch (opcode) {
        case kReadStatus:
            return Framing::Status;
        case kRead:
            return Framing::Read;
        case kPageProgram:
        case kSectorErase:
        case kBlock32Erase:
        case kBlock64Erase:
            return Framing::Addressed;
        default:
            return Framing::Ignore;  // ends with the opcode, or unknown
    }
}

std::uint32_t NorFlash::data_received(std::uint8_t from_master, std::uint32_t address) {
    if (command_opcode() != kPageProgram) {
        return address;
    }
    const std::uint32_t offset = address % kPageSize;
    page_data_[offset] = from_master;
    page_written_[offset] = true;
    return (address - offset) + (offset + 1) % kPageSize;
}

void NorFlash::command_deselected() {
    if (command_bytes() > 0 && !ignored_while_busy_) {
        carry_out_command();
    }
    ignored_while_busy_ = false;
}

void NorFlash::carry_out_command() {
    if (busy()) {
        return;
    }
    const bool opcode_alone = command_bytes() == 1;
    switch (command_opcode()) {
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
            if (!write_enabled_ || command_bytes() <= kFlashAddressedCommandBytes) {
                break;
            }
            const std::uint32_t page = command_address() - command_address() % kPageSize;
            pending_first_ = page;
            const auto old_page = memory().subspan(page, kPageSize);
            pending_bytes_.assign(old_page.begin(), old_page.end());
            pending_programmed_.clear();
            for (std::uint32_t offset = 0; offset < kPageSize; ++offset) {
                if (page_written_[offset]) {
                    pending_bytes_[offset] &= page_data_[offset];
                    pending_programmed_.push_back(offset);
                }
            }
            start_operation(description_.page_program_cycles);
            break;
        }
        case kSectorErase:
        case kBlock32Erase:
        case kBlock64Erase: {
            if (!write_enabled_ || command_bytes() != kFlashAddressedCommandBytes) {
                break;
            }
            if (command_opcode() == kSectorErase) {
                start_erase(command_address(), kSectorSize, description_.sector_erase_cycles);
            } else if (command_opcode() == kBlock32Erase) {
                start_erase(command_address(), kBlock32Size, description_.block32_erase_cycles);
            } else {
                start_erase(command_address(), kBlock64Size, description_.block64_erase_cycles);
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
    pending_programmed_.clear();
    start_operation(cycles);
}

void NorFlash::start_operation(std::uint64_t cycles) {
    operation_pending_ = true;
    pending_started_ = clock_.now();
    pending_cycles_ = cycles;
    const std::uint64_t operation = ++operations_started_;
    clock_.schedule_at(clock_.now() + cycles, *this, operation);
}

void NorFlash::complete_operation(std::uint64_t operation) {
    if (!operation_pending_ || operation != operations_started_) {
        return;
    }
    std::copy(pending_bytes_.begin(), pending_bytes_.end(), memory().begin() + pending_first_);
    pending_bytes_.clear();
    pending_bytes_.shrink_to_fit();
    operation_pending_ = false;
    write_enabled_ = false;
    committed();
}

// The part of the operation under way that is done at this instant (see the header), then no more.
void NorFlash::power_lost() {
    if (!operation_pending_) {
        return;
    }
    operation_pending_ = false;
    const std::uint64_t elapsed = std::min(clock_.now() - pending_started_, pending_cycles_);
    // At most 4 MB x 10 s of cycles: the product fits 64 bits.
    const auto done_of = [&](std::size_t count) {
        return pending_cycles_ == 0 ? count
                                    : static_cast<std::size_t>(count * elapsed / pending_cycles_);
    };
    const auto target = memory().subspan(pending_first_, pending_bytes_.size());
    if (pending_programmed_.empty()) {
        std::copy_n(pending_bytes_.begin(), done_of(pending_bytes_.size()), target.begin());
    } else {
        const std::size_t done = done_of(pending_programmed_.size());
        for (std::size_t i = 0; i < done; ++i) {
            target[pending_programmed_[i]] = pending_bytes_[pending_programmed_[i]];
        }
    }
    pending_bytes_.clear();
    pending_programmed_.clear();
    committed();
}

}  // namespace sim
