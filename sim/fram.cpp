#include "sim/fram.hpp"

#include <algorithm>

namespace sim {

namespace {
constexpr unsigned kAddressBytes = 2;
}  // namespace

Fram::Fram(std::uint32_t size) : memory_(size, 0x00), address_mask_(size - 1) {}

void Fram::load(std::span<const std::uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), memory_.size()), memory_.begin());
}

void Fram::select() {
    phase_ = Phase::Opcode;
    bytes_in_command_ = 0;
    address_bytes_ = 0;
    address_ = 0;
    wrote_ = false;
    output_ = kReleasedLine;
}

std::uint8_t Fram::exchange(std::uint8_t from_master) {
    const std::uint8_t to_master = phase_ == Phase::Status ? status() : output_;
    ++bytes_in_command_;
    switch (phase_) {
        case Phase::Opcode:
            opcode_ = from_master;
            switch (from_master) {
                case kWriteEnable:
                case kWriteDisable:
                    phase_ = Phase::Ignore;
                    break;
                case kReadStatus:
                    phase_ = Phase::Status;
                    break;
                case kRead:
                case kWrite:
                    phase_ = Phase::Address;
                    break;
                default:
                    phase_ = Phase::Ignore;
                    break;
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
            if (opcode_ == kWrite && write_enabled_) {
                memory_[address_] = from_master;
                wrote_ = true;
            }
            address_ = (address_ + 1) & address_mask_;
            if (opcode_ == kRead) {
                output_ = memory_[address_];
            }
            break;
        case Phase::Status:
        case Phase::Ignore:
            break;
    }
    return to_master;
}

void Fram::deselect() {
    const bool opcode_alone = bytes_in_command_ == 1;
    if (opcode_alone && opcode_ == kWriteEnable) {
        write_enabled_ = true;
    } else if (opcode_alone && opcode_ == kWriteDisable) {
        write_enabled_ = false;
    } else if (bytes_in_command_ > 0 && opcode_ == kWrite && write_enabled_) {
        // A write, once ended, needs a fresh write enable before the next.
        write_enabled_ = false;
    }
    phase_ = Phase::Ignore;
    bytes_in_command_ = 0;
    output_ = kReleasedLine;
    if (wrote_) {
        wrote_ = false;
        committed();
    }
}

}  // namespace sim
