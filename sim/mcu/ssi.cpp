#include "sim/mcu/ssi.hpp"

#include <algorithm>
#include <utility>

namespace sim {

namespace {

constexpr std::uint32_t kDssMask = 0xF;
constexpr std::uint32_t kFrfShift = 4;
constexpr std::uint32_t kFrfMask = 0x3;
constexpr std::uint32_t kScrShift = 8;
constexpr std::uint32_t kScrMask = 0xFF;
constexpr std::uint32_t kSmallestDss = 3;  // 4-bit frames; smaller values are reserved
constexpr unsigned kChipFrameBits = 8;
constexpr std::size_t kHalfFifo = Ssi::kFifoDepth / 2;

}  // namespace

Ssi::Ssi(Clock& clock, const SystemClockSource& system_clock)
    : clock_(clock), system_clock_(system_clock) {
    clock_.adopt(*this);
}

void Ssi::visit_state(StateArchive& archive) {
    visit_registers(archive);
    archive.values(ris_overrun_, transmit_, receive_, shifting_, on_wire_, clock_level_,
                   transmit_level_, receive_level_, traced_frame_, frame_start_, traced_cycles_);
    archive.values(stats_.frames, stats_.unselected_frames, stats_.misformatted_frames,
                   stats_.unrouted_frames, stats_.dropped_writes, stats_.overruns,
                   stats_.changes_while_enabled);
    archive.expect(static_cast<std::uint32_t>(slots_.size()));
    for (Slot& slot : slots_) {
        archive.values(slot.selected, slot.open.sent, slot.open.received, slot.open.selected_at,
                       slot.open.deselected_at);
    }
}

Ssi::~Ssi() {
    for (GpioPort* port : watched_ports_) {
        port->remove_listener(*this);
    }
}

unsigned Ssi::data_bits() const {
    return (reg(kCr0) & kDssMask) + 1;
}

std::uint32_t Ssi::bit_clock_hz() const {
    if ((reg(kCc) & 0xF) == ssi_reg::CC_PIOSC) {
        return kPioscHz;
    }
    return system_clock_.system_clock_hz();
}

std::uint64_t Ssi::frame_cycles() const {
    const std::uint64_t prescaler = reg(kCpsr);
    const std::uint64_t source_hz = bit_clock_hz();
    if (prescaler == 0 || source_hz == 0 || (reg(kCr0) & kDssMask) < kSmallestDss) {
        return 0;
    }
    const std::uint64_t scr = (reg(kCr0) >> kScrShift) & kScrMask;
    const std::uint64_t source_cycles = data_bits() * prescaler * (scr + 1);
    // Virtual time counts cycles of the 16 MHz processor clock; round a partial cycle up.
    return (source_cycles * Clock::kHz + source_hz - 1) / source_hz;
}

double Ssi::bit_rate() const {
    const std::uint32_t prescaler = reg(kCpsr);
    const std::uint32_t source_hz = bit_clock_hz();
    if (prescaler == 0 || source_hz == 0) {
        return 0.0;
    }
    const std::uint32_t scr = (reg(kCr0) >> kScrShift) & kScrMask;
    return static_cast<double>(source_hz) / (static_cast<double>(prescaler) * (scr + 1));
}

std::uint32_t Ssi::raw_interrupts() const {
    std::uint32_t ris = ris_overrun_;
    if (transmit_.size() <= kHalfFifo) {
        ris |= ssi_reg::RIS_TX;
    }
    if (receive_.size() >= kHalfFifo) {
        ris |= ssi_reg::RIS_RX;
    }
    return ris;
}

std::uint32_t Ssi::read_hook(std::uint8_t slot, std::uint32_t /*offset*/) {
    using namespace ssi_reg;
    switch (slot) {
        case kDr: {
            if (receive_.empty()) {
                return 0;
            }
            const std::uint16_t word = receive_.front();
            receive_.pop_front();
            return word;
        }
        case kSr: {
            std::uint32_t sr = 0;
            sr |= transmit_.empty() ? SR_TFE : 0u;
            sr |= transmit_.size() < kFifoDepth ? SR_TNF : 0u;
            sr |= !receive_.empty() ? SR_RNE : 0u;
            sr |= receive_.size() >= kFifoDepth ? SR_RFF : 0u;
            sr |= busy() ? SR_BSY : 0u;
            return sr;
        }
        case kRis:
            return raw_interrupts();
        case kMis:
            return raw_interrupts() & reg(kIm);
        default:
            return 0;
    }
}

void Ssi::write_hook(std::uint8_t slot, std::uint32_t /*offset*/, std::uint32_t value) {
    using namespace ssi_reg;
    switch (slot) {
        case kCr0:
            stats_.changes_while_enabled += enabled() ? 1 : 0;
            store(kCr0, value);
            break;
        case kCr1:
            store(kCr1, value);
            start_frame_if_ready();
            break;
        case kDr:
            if (transmit_.size() >= kFifoDepth) {
                ++stats_.dropped_writes;
                break;
            }
            transmit_.push_back(static_cast<std::uint16_t>(value & 0xFFFF));
            start_frame_if_ready();
            break;
        case kCpsr:
            stats_.changes_while_enabled += enabled() ? 1 : 0;
            store(kCpsr, value);
            break;
        case kIcr:
            ris_overrun_ &= ~(value & (RIS_ROR | RIS_RT));
            break;
        default:
            break;
    }
}

void Ssi::start_frame_if_ready() {
    // In slave mode the clock would come from a master, and this board has none.
    if (shifting_ || transmit_.empty() || !enabled() || (reg(kCr1) & ssi_reg::CR1_MS) != 0) {
        return;
    }
    const std::uint64_t cycles = frame_cycles();
    if (cycles == 0) {
        return;
    }
    on_wire_ = transmit_.front();
    transmit_.pop_front();
    shifting_ = true;
    if (trace_ != nullptr) {
        traced_frame_ = true;
        frame_start_ = clock_.now();
        traced_cycles_ = cycles;
        trace_->hold(receive_wire_, Clock::nanoseconds(frame_start_));
        put_bits(transmit_wire_, transmit_level_, on_wire_, true);
    }
    clock_.schedule_at(clock_.now() + cycles, *this, 0);
}

void Ssi::finish_frame() {
    shifting_ = false;
    ++stats_.frames;
    const std::uint16_t received = exchange_on_wire(on_wire_);
    if (traced_frame_ && trace_ != nullptr) {
        put_bits(receive_wire_, receive_level_, received, false);
        put_line(receive_wire_, receive_level_, true, static_cast<double>(clock_.now()));
        trace_->release(receive_wire_);
    }
    traced_frame_ = false;
    if (receive_.size() < kFifoDepth) {
        receive_.push_back(received);
    } else {
        ++stats_.overruns;
        ris_overrun_ |= ssi_reg::RIS_ROR;
    }
    start_frame_if_ready();
}

std::uint16_t Ssi::exchange_on_wire(std::uint16_t word) {
    const auto all_ones = static_cast<std::uint16_t>((1u << data_bits()) - 1u);
    word &= all_ones;
    if ((reg(kCr1) & ssi_reg::CR1_LBM) != 0) {
        return word;
    }
    if (!pins_routed()) {
        ++stats_.unrouted_frames;
        return 0;
    }
    const bool any_selected =
        std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.selected; });
    if (!any_selected) {
        ++stats_.unselected_frames;
        return all_ones;
    }
    const bool spi_format = ((reg(kCr0) >> kFrfShift) & kFrfMask) == 0;
    const bool mode_0_or_3 =
        ((reg(kCr0) & ssi_reg::CR0_SPO) != 0) == ((reg(kCr0) & ssi_reg::CR0_SPH) != 0);
    if (!spi_format || !mode_0_or_3 || data_bits() != kChipFrameBits) {
        ++stats_.misformatted_frames;
        return all_ones;
    }
    const auto sent = static_cast<std::uint8_t>(word);
    // Chips that drive the line at once pull it low wherever any of them drives a 0.
    std::uint8_t line = SpiDevice::kReleasedLine;
    for (Slot& slot : slots_) {
        if (slot.selected) {
            line &= slot.device->exchange(sent);
        }
    }
    for (Slot& slot : slots_) {
        if (slot.selected) {
            slot.open.sent.push_back(sent);
            slot.open.received.push_back(line);
        }
    }
    return line;
}

void Ssi::attach(std::string name, SpiDevice& device, GpioPort& port, std::uint8_t pin_mask) {
    if (std::find(watched_ports_.begin(), watched_ports_.end(), &port) == watched_ports_.end()) {
        port.add_listener(*this);
        watched_ports_.push_back(&port);
    }
    slots_.push_back(Slot{std::move(name), &device, &port, pin_mask, false, {}});
    if ((port.levels() & pin_mask) == 0) {
        chip_select_changed(slots_.back(), true);
    }
}

void Ssi::route_through(GpioPort& port, std::uint8_t pins, std::uint8_t function) {
    routing_port_ = &port;
    routing_pins_ = pins;
    routing_function_ = function;
}

bool Ssi::pins_routed() const {
    if (routing_port_ == nullptr) {
        return true;
    }
    const GpioPort& port = *routing_port_;
    if ((port.afsel() & routing_pins_) != routing_pins_ ||
        (port.den() & routing_pins_) != routing_pins_) {
        return false;
    }
    for (unsigned pin = 0; pin < 8; ++pin) {
        const bool used = ((routing_pins_ >> pin) & 1u) != 0;
        if (used && ((port.pctl() >> (4 * pin)) & 0xFu) != routing_function_) {
            return false;
        }
    }
    return true;
}

void Ssi::detach(const SpiDevice& device) {
    std::erase_if(slots_, [&device](const Slot& slot) { return slot.device == &device; });
}

void Ssi::pins_changed(PortId port, std::uint8_t before, std::uint8_t after) {
    for (Slot& slot : slots_) {
        if (slot.port->id() != port || ((before ^ after) & slot.pin_mask) == 0) {
            continue;
        }
        chip_select_changed(slot, (after & slot.pin_mask) == 0);
    }
}

void Ssi::chip_select_changed(Slot& slot, bool selected) {
    if (slot.selected == selected) {
        return;
    }
    slot.selected = selected;
    if (selected) {
        slot.open = Transaction{slot.name, slot.device, {}, {}, clock_.now(), 0};
        slot.device->select();
        return;
    }
    slot.device->deselect();
    slot.open.deselected_at = clock_.now();
    if (!slot.open.sent.empty()) {
        transactions_.push(std::move(slot.open));
    }
    slot.open = Transaction{};
}

void Ssi::trace_to(WireSink* sink, Wire clock, Wire transmit, Wire receive) {
    if (trace_ != nullptr && traced_frame_) {
        trace_->release(receive_wire_);
    }
    trace_ = sink;
    traced_frame_ = false;
    clock_wire_ = clock;
    transmit_wire_ = transmit;
    receive_wire_ = receive;
    if (trace_ != nullptr) {
        const std::uint64_t now = Clock::nanoseconds(clock_.now());
        trace_->edge(clock_wire_, clock_level_, now);
        trace_->edge(transmit_wire_, transmit_level_, now);
        trace_->edge(receive_wire_, receive_level_, now);
    }
}

void Ssi::put_line(Wire wire, bool& state, bool level, double cycle) {
    if (state != level) {
        state = level;
        trace_->edge(wire, level, ns_at_cycle(cycle));
    }
}

// The bits of `word` on `wire` over the frame that started at frame_start_, with the clock's
// pulses when `with_clock`.
void Ssi::put_bits(Wire wire, bool& state, std::uint16_t word, bool with_clock) {
    const unsigned bits = data_bits();
    const double bit_time = static_cast<double>(traced_cycles_) / bits;
    const double start = static_cast<double>(frame_start_);
    const bool idle = (reg(kCr0) & ssi_reg::CR0_SPO) != 0;
    const bool second_edge = (reg(kCr0) & ssi_reg::CR0_SPH) != 0;
    if (with_clock) {
        put_line(clock_wire_, clock_level_, idle, start);
    }
    for (unsigned bit = 0; bit < bits; ++bit) {
        const double at = start + bit * bit_time;
        const bool level = ((word >> (bits - 1 - bit)) & 1u) != 0;
        put_line(wire, state, level, second_edge ? at + bit_time / 2 : at);
        if (with_clock) {
            put_line(clock_wire_, clock_level_, !idle, at + bit_time / 2);
            put_line(clock_wire_, clock_level_, idle, at + bit_time);
        }
    }
}

}  // namespace sim
