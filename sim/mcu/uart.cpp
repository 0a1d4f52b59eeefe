#include "sim/mcu/uart.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace sim {

using namespace uart_reg;

namespace {

constexpr std::uint32_t kFractionSteps = 64;  // FBRD counts 1/64 of the divisor
constexpr unsigned kHostFrameBits = 10;       // start, 8 data bits, stop
constexpr std::uint32_t kWlen8 = 3;

// IFLS.RXIFLSEL: the FIFO fill (of 16) at which the receive interrupt is raised.
constexpr std::uint32_t kReceiveLevels[] = {2, 4, 8, 12, 14};

std::uint64_t cycle_at(double cycle) {
    return static_cast<std::uint64_t>(std::llround(cycle));
}

}  // namespace

std::uint32_t Uart::uart_clock_hz() const {
    return (reg(kCc) & 0xFu) == CC_PIOSC ? kPioscHz : system_clock_.system_clock_hz();
}

std::optional<double> Uart::baud() const {
    const std::uint32_t clock_hz = uart_clock_hz();
    if (latched_divisor_ < kFractionSteps || clock_hz == 0) {
        return std::nullopt;  // an integer part of 0 is no divisor
    }
    const double oversampling = (reg(kCtl) & CTL_HSE) != 0 ? 8.0 : 16.0;
    return static_cast<double>(clock_hz) * kFractionSteps / (oversampling * latched_divisor_);
}

std::optional<double> Uart::bit_cycles() const {
    const auto rate = baud();
    if (!rate) {
        return std::nullopt;
    }
    return static_cast<double>(Clock::kHz) / *rate;
}

unsigned Uart::frame_bits() const {
    const unsigned data_bits = 5 + ((reg(kLcrh) >> LCRH_WLEN_SHIFT) & 0x3u);
    const unsigned parity = (reg(kLcrh) & LCRH_PEN) != 0 ? 1 : 0;
    const unsigned stop = (reg(kLcrh) & LCRH_STP2) != 0 ? 2 : 1;
    return 1 + data_bits + parity + stop;
}

std::uint32_t Uart::receive_level() const {
    if (depth() == 1) {
        return 1;
    }
    const std::uint32_t select = (reg(kIfls) >> 3) & 0x7u;
    return select < std::size(kReceiveLevels) ? kReceiveLevels[select] : kReceiveLevels[2];
}

void Uart::update_line() {
    line_.set((reg(kRis) & reg(kIm)) != 0);
}

// ---- the host's terminal on the receive line ----

void Uart::send_from_host(std::span<const std::uint8_t> bytes, std::uint32_t baud) {
    if (baud == 0) {
        return;
    }
    std::transform(bytes.begin(), bytes.end(), std::back_inserter(host_queue_),
                   [baud](std::uint8_t byte) {
                       return HostByte{byte, baud};
                   });
    if (!host_sending_) {
        // A quiet line: the first start bit goes out now.
        host_line_free_ = std::max(static_cast<double>(clock_.now()), host_line_free_);
        schedule_next_host_byte();
    }
}

void Uart::stream_from_host(HostStream stream, std::uint32_t baud) {
    if (baud == 0 || !stream) {
        return;
    }
    host_stream_ = std::move(stream);
    host_stream_baud_ = baud;
    if (!host_sending_) {
        host_line_free_ = std::max(static_cast<double>(clock_.now()), host_line_free_);
        schedule_next_host_byte();
    }
}

// Bytes in a row follow each other without a gap: each start bit right after the last stop bit.
// With none waiting, the stream (if any) is asked for the next; when it has none yet, the line
// idles for one frame and it is asked again.
void Uart::schedule_next_host_byte() {
    if (host_queue_.empty() && host_stream_) {
        const HostOffer offer = host_stream_();
        if (offer.kind == HostOffer::Kind::Byte) {
            host_queue_.push_back(HostByte{offer.byte, host_stream_baud_});
        } else if (offer.kind == HostOffer::Kind::Nothing) {
            host_sending_ = true;
            host_line_free_ += kHostFrameBits * static_cast<double>(Clock::kHz) /
                               static_cast<double>(host_stream_baud_);
            clock_.schedule_at(cycle_at(host_line_free_), *this, kHostLineFree);
            return;
        } else {
            host_stream_ = nullptr;
        }
    }
    if (host_queue_.empty()) {
        host_sending_ = false;
        return;
    }
    host_sending_ = true;
    ++counts_.sent;
    if (trace_ != nullptr) {
        const double bit = static_cast<double>(Clock::kHz) / host_queue_.front().baud;
        put_frame(receive_wire_, receive_level_, host_queue_.front().byte, FrameFormat{},
                  host_line_free_, bit);
    }
    host_line_free_ += kHostFrameBits * static_cast<double>(Clock::kHz) /
                       static_cast<double>(host_queue_.front().baud);
    clock_.schedule_at(cycle_at(host_line_free_), *this, kHostByteArrives);
}

void Uart::clock_event(std::uint64_t what) {
    switch (what & ((1u << kEventBits) - 1)) {
        case kHostLineFree:
            schedule_next_host_byte();
            return;
        case kHostByteArrives: {
            const HostByte next = host_queue_.front();
            host_queue_.pop_front();
            arrive(next.byte, next.baud);
            schedule_next_host_byte();
            return;
        }
        default:
            if ((what >> kEventBits) == timeout_generation_ && !rx_fifo_.empty() &&
                (reg(kCtl) & CTL_UARTEN) != 0) {
                reg(kRis) |= INT_RT;
                update_line();
            }
            return;
    }
}

void Uart::visit_state(StateArchive& archive) {
    visit_registers(archive);
    archive.values(latched_divisor_, rx_fifo_, timeout_generation_, receiver_was_enabled_,
                   host_queue_, host_sending_, host_stream_baud_, host_line_free_, transmit_level_,
                   receive_level_, tx_done_);
    archive.values(counts_.sent, counts_.arrived, counts_.stored, counts_.framing_errors,
                   counts_.overruns, counts_.lost_while_off, counts_.taken);
}

void Uart::arrive(std::uint8_t byte, std::uint32_t sender_baud) {
    ++counts_.arrived;
    const auto receiver_bit = bit_cycles();
    if ((reg(kCtl) & CTL_UARTEN) == 0 || (reg(kCtl) & CTL_RXE) == 0 || !receiver_bit) {
        ++counts_.lost_while_off;
        return;
    }
    restart_receive_timeout();
    if (rx_fifo_.size() >= depth()) {
        ++counts_.overruns;
        reg(kRsr) |= RSR_OE;
        reg(kRis) |= INT_OE;
        update_line();
        return;
    }
    // The receiver samples the stop bit 9.5 of its own bit periods after the start edge; the
    // sender's stop bit lies between 9 and 10 of the sender's.
    const double sender_bit = static_cast<double>(Clock::kHz) / sender_baud;
    const double stop_sample = 9.5 * *receiver_bit;
    const bool format_matches =
        ((reg(kLcrh) >> LCRH_WLEN_SHIFT) & 0x3u) == kWlen8 && (reg(kLcrh) & LCRH_PEN) == 0;
    const bool framing_error =
        !format_matches || stop_sample < 9.0 * sender_bit || stop_sample > 10.0 * sender_bit;

    rx_fifo_.push_back(static_cast<std::uint16_t>(byte | (framing_error ? DR_FE : 0u)));
    ++counts_.stored;
    if (framing_error) {
        ++counts_.framing_errors;
        reg(kRis) |= INT_FE;
    }
    if (rx_fifo_.size() >= receive_level()) {
        reg(kRis) |= INT_RX;
    }
    update_line();
}

void Uart::restart_receive_timeout() {
    const std::uint64_t generation = ++timeout_generation_;
    const auto bit = bit_cycles();
    if (!bit) {
        return;
    }
    clock_.schedule_at(clock_.now() + cycle_at(kTimeoutBits * *bit), *this,
                       (generation << kEventBits) | kReceiveTimeout);
}

std::uint32_t Uart::take_received() {
    if (rx_fifo_.empty()) {
        return 0;
    }
    const std::uint16_t entry = rx_fifo_.front();
    rx_fifo_.pop_front();
    ++counts_.taken;
    // RSR holds the framing, parity and break bits of the character last read.
    reg(kRsr) = (reg(kRsr) & RSR_OE) | ((entry >> 8) & 0x7u);
    if (rx_fifo_.size() < receive_level()) {
        reg(kRis) &= ~INT_RX;
    }
    if (rx_fifo_.empty()) {
        reg(kRis) &= ~INT_RT;
    }
    update_line();
    return entry;
}

// ---- transmitting ----

std::size_t Uart::transmit_pending() {
    while (!tx_done_.empty() && tx_done_.front() <= clock_.now()) {
        tx_done_.pop_front();
    }
    return tx_done_.size();
}

void Uart::transmit(std::uint8_t byte) {
    if ((reg(kCtl) & CTL_UARTEN) == 0 || (reg(kCtl) & CTL_TXE) == 0) {
        return;
    }
    // One byte shifts out while `depth()` more wait; a write beyond that is lost.
    if (transmit_pending() > depth()) {
        return;
    }
    transmitted_.push(byte);
    const auto bit = bit_cycles();
    if (!bit) {
        return;
    }
    const std::uint64_t start = tx_done_.empty() ? clock_.now() : tx_done_.back();
    if (trace_ != nullptr) {
        const FrameFormat format{5 + ((reg(kLcrh) >> LCRH_WLEN_SHIFT) & 0x3u),
                                 (reg(kLcrh) & LCRH_PEN) != 0, (reg(kLcrh) & LCRH_EPS) != 0,
                                 (reg(kLcrh) & LCRH_STP2) != 0 ? 2u : 1u};
        put_frame(transmit_wire_, transmit_level_, byte, format, static_cast<double>(start), *bit);
    }
    tx_done_.push_back(start + cycle_at(frame_bits() * *bit));
}

// ---- the trace of the lines ----

void Uart::trace_to(WireSink* sink, Wire transmit, Wire receive) {
    trace_ = sink;
    transmit_wire_ = transmit;
    receive_wire_ = receive;
    if (trace_ != nullptr) {
        const std::uint64_t now = Clock::nanoseconds(clock_.now());
        trace_->edge(transmit_wire_, transmit_level_, now);
        trace_->edge(receive_wire_, receive_level_, now);
    }
}

// Start bit (low), the data bits least significant first, the parity bit, the stop bits (high).
void Uart::put_frame(Wire wire, bool& state, std::uint8_t byte, FrameFormat format, double start,
                     double bit) {
    auto put = [&](bool level, unsigned position) {
        if (state != level) {
            state = level;
            trace_->edge(wire, level, ns_at_cycle(start + position * bit));
        }
    };
    put(false, 0);
    unsigned ones = 0;
    for (unsigned i = 0; i < format.data_bits; ++i) {
        const bool level = ((byte >> i) & 1u) != 0;
        ones += level ? 1 : 0;
        put(level, 1 + i);
    }
    unsigned position = 1 + format.data_bits;
    if (format.parity) {
        put(format.even ? (ones % 2) != 0 : (ones % 2) == 0, position++);
    }
    put(true, position);
}

// ---- registers ----

std::uint32_t Uart::read_hook(std::uint8_t slot, std::uint32_t /*offset*/) {
    switch (slot) {
        case kDr:
            return take_received();
        case kFr: {
            const std::size_t pending = transmit_pending();
            std::uint32_t fr = 0;
            fr |= rx_fifo_.empty() ? FR_RXFE : 0u;
            fr |= rx_fifo_.size() >= depth() ? FR_RXFF : 0u;
            fr |= pending <= 1 ? FR_TXFE : 0u;  // at most the byte in the shift register
            fr |= pending > depth() ? FR_TXFF : 0u;
            fr |= pending > 0 ? FR_BUSY : 0u;
            return fr;
        }
        case kMis:
            return reg(kRis) & reg(kIm);
        default:
            return 0;
    }
}

void Uart::write_hook(std::uint8_t slot, std::uint32_t /*offset*/, std::uint32_t value) {
    switch (slot) {
        case kDr:
            transmit(static_cast<std::uint8_t>(value & 0xFFu));
            return;
        case kRsr:
            reg(kRsr) = 0;  // ECR: any write clears the receive errors
            return;
        case kLcrh: {
            const bool fifo_was_on = (reg(kLcrh) & LCRH_FEN) != 0;
            store(kLcrh, value);
            latched_divisor_ = reg(kIbrd) * kFractionSteps + reg(kFbrd);
            if (fifo_was_on && (reg(kLcrh) & LCRH_FEN) == 0 && transmit_pending() > 1) {
                tx_done_.resize(1);  // the byte on the line finishes; the queued ones are dropped
            }
            return;
        }
        case kCtl:
            store(kCtl, value);
            if ((reg(kCtl) & (CTL_UARTEN | CTL_RXE)) == (CTL_UARTEN | CTL_RXE)) {
                receiver_was_enabled_ = true;
            }
            return;
        case kIm:
            store(kIm, value);
            update_line();
            return;
        case kIcr:
            reg(kRis) &= ~value;
            update_line();
            return;
        default:
            return;
    }
}

}  // namespace sim
