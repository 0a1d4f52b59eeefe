#include "sim/mcu/i2c_master.hpp"

#include <algorithm>

namespace sim {

bool I2cMaster::visit_state(StateArchive& archive) {
    visit_registers(archive);
    auto addressed = static_cast<std::uint32_t>(
        std::find(devices_.begin(), devices_.end(), addressed_) - devices_.begin());
    archive.values(written_, errors_, holds_bus_, reading_, addressed, done_at_, wire_time_,
                   pending_, scl_, sda_, stuck_busy_, line_fault_, ignored_commands_);
    if (!archive.loading()) {
        return true;
    }
    if (addressed > devices_.size()) {
        return false;
    }
    addressed_ = addressed == devices_.size() ? nullptr : devices_[addressed];
    return archive.ok();
}

namespace {

constexpr std::uint64_t kConditionPeriods = 1;  // START, repeated START or STOP
constexpr std::uint64_t kBytePeriods = 9;       // eight data bits and the acknowledge bit
constexpr std::uint8_t kReleasedLine = 0xFF;    // nobody drives SDA: the pull-up reads 1s
constexpr std::uint32_t kBothLinesHigh = 0x03;  // MBMON: SCL b0, SDA b1
constexpr std::uint32_t kClockHeldLow = 0x02;
constexpr std::uint32_t kBothLinesLow = 0x00;
constexpr std::uint32_t kDataHeldLow = 0x01;

}  // namespace

void I2cMaster::detach(I2cDevice& device) {
    std::erase(devices_, &device);
    if (addressed_ == &device) {
        addressed_ = nullptr;
    }
}

std::uint64_t I2cMaster::scl_period_cycles() const {
    using namespace i2c_reg;
    const std::uint64_t system_clocks =
        2u * (1u + (reg(kMtpr) & MTPR_TPR)) * (kSclLowPhase + kSclHighPhase);
    const std::uint64_t hz = system_clock_.system_clock_hz();
    if (hz == Clock::kHz || hz == 0) {
        return system_clocks;
    }
    return (system_clocks * Clock::kHz + hz - 1) / hz;
}

std::uint32_t I2cMaster::word(std::uint32_t offset) const {
    const std::uint8_t s = i2c_reg::kRegisters.slot(offset);
    return s == registers::kNoSlot ? 0 : written_[s];
}

std::uint32_t I2cMaster::read_hook(std::uint8_t slot, std::uint32_t /*offset*/) {
    using namespace i2c_reg;
    switch (slot) {
        case kMcs:
            return status();
        case kMmis:
            return reg(kMris) & reg(kMimr);
        case kMbmon:
            if (line_fault_ != LineFault::None) {
                return line_fault_ == LineFault::NoPullUps ? kBothLinesLow : kDataHeldLow;
            }
            return holds_bus_ && !busy() ? kClockHeldLow : kBothLinesHigh;
        default:
            return 0;
    }
}

void I2cMaster::write(std::uint32_t offset, std::uint32_t value) {
    settle();
    const std::uint8_t s = i2c_reg::kRegisters.slot(offset);
    if (s != registers::kNoSlot) {
        written_[s] = value;
    }
    write_register(offset, value);
}

void I2cMaster::write_hook(std::uint8_t slot, std::uint32_t /*offset*/, std::uint32_t value) {
    if (slot == kMcs) {
        command(value);
    } else if (slot == kMicr) {
        reg(kMris) &= ~value;
    }
}

std::uint32_t I2cMaster::status() const {
    using namespace i2c_reg;
    if (busy()) {
        return MCS_BUSY | MCS_BUSBSY;  // the other bits are not valid while busy
    }
    return errors_ | (holds_bus_ ? MCS_BUSBSY : MCS_IDLE);
}

// Delivers what the last command produced once it is over on the wire.
void I2cMaster::settle() {
    if (!pending_ || busy()) {
        return;
    }
    if (pending_->received) {
        reg(kMdr) = *pending_->received;
    }
    errors_ = pending_->errors;
    reg(kMris) |= i2c_reg::MRIS_RIS;
    pending_.reset();
}

void I2cMaster::command(std::uint32_t value) {
    using namespace i2c_reg;
    const bool run = (value & CMD_RUN) != 0;
    const bool start = (value & CMD_START) != 0;
    const bool stop_after = (value & CMD_STOP) != 0;
    const bool master_acks = (value & CMD_ACK) != 0;

    const bool accepted = (reg(kMcr) & MCR_MFE) != 0 && !busy() &&
                          ((start && run) || (holds_bus_ && (run || (stop_after && !start))));
    if (!accepted) {
        ++ignored_commands_;
        return;
    }

    pending_ = Pending{};
    errors_ = 0;
    wire_time_ = clock_.now();
    if (line_fault_ != LineFault::None) {
        lose_arbitration();
        return;
    }
    if (start && !address(static_cast<std::uint8_t>(reg(kMsa)))) {
        pending_->errors = MCS_ERROR | MCS_ADRACK;  // no data byte follows an unanswered address
    } else if (run) {
        transfer_byte(master_acks);
    }
    if (stop_after) {
        stop();
    }
    done_at_ = wire_time_;
}

void I2cMaster::lose_arbitration() {
    pending_->errors = i2c_reg::MCS_ERROR | i2c_reg::MCS_ARBLST;
    holds_bus_ = false;
    addressed_ = nullptr;
    done_at_ = wire_time_ + kConditionPeriods * scl_period_cycles();
}

void I2cMaster::emit(EventKind kind, std::uint8_t byte, bool ack, std::uint64_t periods) {
    if (trace_ != nullptr) {
        put_wave(kind, byte, ack, wire_time_);
    }
    wire_time_ += periods * scl_period_cycles();
    log_.push(BusEvent{kind, byte, ack, wire_time_});
}

// START (or repeated START) and the address byte; every chip sees it, the first that acknowledges
// becomes the addressed one.
bool I2cMaster::address(std::uint8_t address_byte) {
    emit(holds_bus_ ? EventKind::RepeatedStart : EventKind::Start, 0, false, kConditionPeriods);
    holds_bus_ = true;
    reading_ = (address_byte & i2c_reg::MSA_RS) != 0;
    addressed_ = nullptr;
    for (I2cDevice* device : devices_) {
        if (device->start(address_byte) && addressed_ == nullptr) {
            addressed_ = device;
        }
    }
    emit(EventKind::AddressByte, address_byte, addressed_ != nullptr, kBytePeriods);
    return addressed_ != nullptr;
}

void I2cMaster::transfer_byte(bool master_acks) {
    using namespace i2c_reg;
    if (reading_) {
        const std::uint8_t byte =
            addressed_ != nullptr ? addressed_->read(master_acks) : kReleasedLine;
        emit(EventKind::DataRead, byte, master_acks, kBytePeriods);
        pending_->received = byte;
        return;
    }
    const auto byte = static_cast<std::uint8_t>(reg(kMdr));
    const bool acked = addressed_ != nullptr && addressed_->write(byte);
    emit(EventKind::DataWrite, byte, acked, kBytePeriods);
    if (!acked) {
        pending_->errors = MCS_ERROR | MCS_DATACK;
    }
}

void I2cMaster::stop() {
    emit(EventKind::Stop, 0, false, kConditionPeriods);
    for (I2cDevice* device : devices_) {
        device->stop();
    }
    holds_bus_ = false;
    addressed_ = nullptr;
}

void I2cMaster::trace_to(WireSink* sink, Wire scl, Wire sda) {
    trace_ = sink;
    scl_wire_ = scl;
    sda_wire_ = sda;
    if (trace_ != nullptr) {
        const std::uint64_t now = Clock::nanoseconds(clock_.now());
        trace_->edge(scl_wire_, scl_, now);
        trace_->edge(sda_wire_, sda_, now);
    }
}

void I2cMaster::put_line(bool clock_line, bool level, std::uint64_t cycle) {
    bool& state = clock_line ? scl_ : sda_;
    if (state != level) {
        state = level;
        trace_->edge(clock_line ? scl_wire_ : sda_wire_, level, Clock::nanoseconds(cycle));
    }
}

// One event's levels over its clock periods from `start`. A period of 20 units: SCL low for 12
// (data changes at 6), high for 8.
void I2cMaster::put_wave(EventKind kind, std::uint8_t byte, bool ack, std::uint64_t start) {
    const std::uint64_t unit = scl_period_cycles() / 20;
    const std::uint64_t period = 20 * unit;
    constexpr bool kScl = true;
    constexpr bool kSda = false;
    switch (kind) {
        case EventKind::Start:
            put_line(kScl, true, start);
            put_line(kSda, true, start);
            put_line(kSda, false, start + 10 * unit);
            put_line(kScl, false, start + period);
            return;
        case EventKind::RepeatedStart:
            put_line(kSda, true, start + 6 * unit);
            put_line(kScl, true, start + 12 * unit);
            put_line(kSda, false, start + 16 * unit);
            put_line(kScl, false, start + period);
            return;
        case EventKind::Stop:
            put_line(kSda, false, start + 6 * unit);
            put_line(kScl, true, start + 12 * unit);
            put_line(kSda, true, start + 16 * unit);
            return;
        case EventKind::AddressByte:
        case EventKind::DataWrite:
        case EventKind::DataRead:
            break;
    }
    // Eight bits, most significant first, then the acknowledge (low) or not (high).
    for (unsigned bit = 0; bit < kBytePeriods; ++bit) {
        const std::uint64_t at = start + bit * period;
        const bool level = bit < 8 ? ((byte >> (7 - bit)) & 1u) != 0 : !ack;
        put_line(kSda, level, at + 6 * unit);
        put_line(kScl, true, at + 12 * unit);
        put_line(kScl, false, at + period);
    }
}

}  // namespace sim
