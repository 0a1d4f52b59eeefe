#include "sim/chips/display_controller.hpp"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint32_t kAddressMask = 0xFFFFFF;  // the controller's address space is 24 bits wide

}  // namespace

DisplayController::DisplayController(Clock& clock, Pins& data, Pins& control, Pins& reset)
    : clock_(clock), data_(data), control_(control), reset_(reset), control_id_(control.id()) {
    in_reset_ = (reset_.levels() & kResetLine) == 0;
    // Data bus changes are frequent and mean nothing until a strobe edge, when the model reads the
    // data pins' levels: it listens to the control lines and the reset line only.
    control_.add_listener(*this);
    reset_.add_listener(*this, kResetLine);
}

void DisplayController::visit_state(StateArchive& archive) {
    archive.expect(kMemorySize);
    archive.bytes(memory_);
    archive.expect(kRegisterCount);
    archive.bytes(registers_);
    archive.values(last_bus_activity_, stats_.register_writes, stats_.memory_bytes_written,
                   stats_.status_reads, stats_.violations.data_without_address,
                   stats_.violations.strobe_in_reset, stats_.violations.address_out_of_range,
                   stats_.violations.bad_address_length);
    archive.values(in_reset_, write_pulse_, driving_bus_, address_bytes_, address_byte_count_,
                   address_, address_valid_, status_selected_, low_byte_pending_, present_);
}

// Inline in pins_changed, which latches a byte on every third register access of a fill: the
// common case, a byte of display memory, without a call.
[[gnu::always_inline]] inline void DisplayController::store_data_byte(std::uint8_t byte) {
    if (!address_valid_) {
        ++stats_.violations.data_without_address;
        return;
    }
    const std::uint32_t at = address_;
    address_ = (address_ + 1) & kAddressMask;
    status_selected_ = false;
    if (at < kMemorySize) {
        memory_[at] = byte;
        ++stats_.memory_bytes_written;
        low_byte_pending_ = false;
        return;
    }
    store_register_byte(at, byte);
}

void DisplayController::store_register_byte(std::uint32_t at, std::uint8_t byte) {
    if (at >= kRegisterBase && at < kRegisterBase + kRegisterCount) {
        const std::uint32_t offset = at - kRegisterBase;
        registers_[offset] = byte;
        if ((offset & 1u) == 0) {
            low_byte_pending_ = true;
            return;
        }
        if (low_byte_pending_) {
            register_writes_.push(RegisterWrite{at - 1, register_value(at)});
            ++stats_.register_writes;
        }
        low_byte_pending_ = false;
        return;
    }
    ++stats_.violations.address_out_of_range;
    low_byte_pending_ = false;
}

void DisplayController::pins_changed(PortId port, std::uint8_t before, std::uint8_t after) {
    // The bulk of the traffic: the write strobe alone falls, or rises and latches a data byte. The
    // same as control_changed does for those edges, without its look at every other line, and with
    // nothing to save around a call on the way.
    if (port == control_id_ && (before ^ after) == kWriteStrobe) {
        last_bus_activity_ = clock_.now();
        if ((after & kWriteStrobe) == 0) {
            write_pulse_ = true;
            return;
        }
        if (write_pulse_ && (before & kChipSelect) == 0 && (before & kDataPhase) != 0 &&
            !in_reset_ && !logging_) {
            write_pulse_ = false;
            store_data_byte(data_.levels());
            return;
        }
    }
    other_change(port, before, after);
}

void DisplayController::other_change(PortId port, std::uint8_t before, std::uint8_t after) {
    if (port == control_id_) {
        if ((before ^ after) == kWriteStrobe) {
            // The write strobe alone: it rose (a fall has been taken above).
            if (write_pulse_) {
                write_pulse_ = false;
                if ((before & kChipSelect) == 0) {
                    write_strobe_done(before);
                }
            }
            return;
        }
        control_changed(before, after);
    }
    if (port == reset_.id() && ((before ^ after) & kResetLine) != 0) {
        reset_changed((after & kResetLine) == 0);
    }
}

void DisplayController::control_changed(std::uint8_t before, std::uint8_t after) {
    const auto fell = static_cast<std::uint8_t>(before & ~after);
    const auto rose = static_cast<std::uint8_t>(~before & after);
    if ((fell | rose) == 0) {
        return;
    }
    last_bus_activity_ = clock_.now();
    // A write latches on the rising edge, with the phase and selection that held while it was low.
    if ((rose & kWriteStrobe) != 0 && write_pulse_) {
        write_pulse_ = false;
        if ((before & kChipSelect) == 0) {
            write_strobe_done(before);
        }
    }
    if ((fell & kWriteStrobe) != 0) {
        write_pulse_ = true;
    }
    if ((rose & kReadStrobe) != 0 && driving_bus_) {
        driving_bus_ = false;
        data_.drive_external(0, 0);
    }
    if ((fell & kReadStrobe) != 0 && (after & kChipSelect) == 0) {
        read_strobe_started(after);
    }
    // Deselecting abandons an address phase that has not been completed.
    if ((rose & kChipSelect) != 0) {
        address_byte_count_ = 0;
    }
    if ((rose & kDataPhase) != 0) {
        end_address_phase();
    }
    if ((fell & kDataPhase) != 0) {
        address_byte_count_ = 0;
        low_byte_pending_ = false;
    }
}

void DisplayController::reset_changed(bool low) {
    in_reset_ = low;
    if (!low) {
        return;
    }
    std::fill(registers_.begin(), registers_.end(), std::uint8_t{0});
    forget_address();
    address_byte_count_ = 0;
    if (driving_bus_) {
        driving_bus_ = false;
        data_.drive_external(0, 0);
    }
}

void DisplayController::forget_address() {
    address_ = 0;
    address_valid_ = false;
    status_selected_ = false;
    low_byte_pending_ = false;
}

inline void DisplayController::log(CycleKind kind, std::uint8_t byte) {
    if (!logging_) {
        return;
    }
    const Cycle cycle{kind, byte, clock_.now()};
    if (record_cycles_) {
        cycles_.push_back(cycle);
    }
    if (cycle_listener_ != nullptr) {
        cycle_listener_->bus_cycle(cycle);
    }
}

void DisplayController::write_strobe_done(std::uint8_t lines) {
    if (in_reset_) {
        ++stats_.violations.strobe_in_reset;
        return;
    }
    const std::uint8_t byte = data_.levels();
    if ((lines & kDataPhase) == 0) {
        log(CycleKind::AddressByte, byte);
        if (address_byte_count_ < address_bytes_.size()) {
            address_bytes_[address_byte_count_] = byte;
        }
        // Only the count matters beyond three bytes; keep it from wrapping back to a valid length.
        address_byte_count_ = std::min(address_byte_count_ + 1, 4u);
        return;
    }
    log(CycleKind::DataWrite, byte);
    store_data_byte(byte);
}

void DisplayController::end_address_phase() {
    const unsigned count = address_byte_count_;
    address_byte_count_ = 0;
    if (count == 0) {
        return;  // the line moved without address bytes: the address stays as it was
    }
    forget_address();
    if (count == 3) {
        address_ = static_cast<std::uint32_t>(address_bytes_[0]) |
                   (static_cast<std::uint32_t>(address_bytes_[1]) << 8) |
                   (static_cast<std::uint32_t>(address_bytes_[2]) << 16);
        address_valid_ = true;
    } else if (count == 1) {
        address_ = kRegisterBase + address_bytes_[0];
        address_valid_ = true;
        status_selected_ = address_bytes_[0] == kStatusRegisterNumber;
    } else {
        ++stats_.violations.bad_address_length;
    }
}

void DisplayController::read_strobe_started(std::uint8_t lines) {
    if (in_reset_) {
        ++stats_.violations.strobe_in_reset;
        return;
    }
    if ((lines & kDataPhase) == 0) {
        return;  // a read in the address phase has no meaning; the controller leaves the bus alone
    }
    if (!address_valid_) {
        ++stats_.violations.data_without_address;
        return;
    }
    std::uint8_t byte = 0;
    if (status_selected_) {
        byte = status_byte();
        ++stats_.status_reads;
    } else {
        const std::uint32_t at = address_;
        address_ = (address_ + 1) & kAddressMask;
        low_byte_pending_ = false;
        if (at < kMemorySize) {
            byte = memory_[at];
        } else if (at >= kRegisterBase && at < kRegisterBase + kRegisterCount) {
            byte = registers_[at - kRegisterBase];
        } else {
            ++stats_.violations.address_out_of_range;
            return;
        }
    }
    log(CycleKind::DataRead, byte);
    driving_bus_ = true;
    data_.drive_external(0xFF, byte);
}

std::uint16_t DisplayController::register_value(std::uint32_t address) const {
    if (address < kRegisterBase || address >= kRegisterBase + kRegisterCount) {
        return 0;
    }
    const std::uint32_t offset = (address - kRegisterBase) & ~1u;
    return static_cast<std::uint16_t>(registers_[offset] | (registers_[offset + 1] << 8));
}

std::uint8_t DisplayController::memory_byte(std::uint32_t address) const {
    return address < kMemorySize ? memory_[address] : std::uint8_t{0};
}

// An absent controller hears no line at all: it leaves the ports' listeners, so that the bus's hot
// path has nothing to look at for it.
void DisplayController::set_present(bool present) {
    if (present == present_) {
        return;
    }
    present_ = present;
    if (present_) {
        control_.add_listener(*this);
        reset_.add_listener(*this, kResetLine);
        return;
    }
    control_.remove_listener(*this);
    reset_.remove_listener(*this);
    if (driving_bus_) {
        driving_bus_ = false;
        data_.drive_external(0, 0);
    }
}

bool DisplayController::panel_on() const {
    return present_ && !in_reset_ && register_value(kPowerModeRegister) == kNormalMode;
}

std::uint32_t DisplayController::main_layer_start() const {
    return static_cast<std::uint32_t>(register_value(kMainLayerStartLow)) |
           (static_cast<std::uint32_t>(register_value(kMainLayerStartHigh)) << 16);
}

bool DisplayController::vertical_non_display() const {
    // Lines per second is a whole multiple of the lines per frame, so whole seconds drop out and
    // the product below stays far from overflowing however long the run.
    constexpr std::uint64_t kLinesPerSecond = kFramesPerSecond * kFrameLines;
    const std::uint64_t into_second = clock_.now() % Clock::kHz;
    const std::uint64_t line = (into_second * kLinesPerSecond / Clock::kHz) % kFrameLines;
    return line >= kDisplayLines;
}

std::uint8_t DisplayController::status_byte() const {
    return vertical_non_display() ? kVerticalNonDisplayBit : std::uint8_t{0};
}

Rgb DisplayController::pixel(int x, int y) const {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight || !panel_on()) {
        return {};
    }
    const std::uint64_t at =
        main_layer_start() +
        (static_cast<std::uint64_t>(x) + std::uint64_t{kWidth} * y) * kBytesPerPixel;
    if (at + kBytesPerPixel > kMemorySize) {
        return {};
    }
    return Rgb{memory_[at + 2], memory_[at + 1], memory_[at]};
}

std::vector<std::uint8_t> DisplayController::panel_rgb() const {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(kWidth) * kHeight * kBytesPerPixel);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb p = pixel(x, y);
            rgb.push_back(p.r);
            rgb.push_back(p.g);
            rgb.push_back(p.b);
        }
    }
    return rgb;
}

}  // namespace sim
