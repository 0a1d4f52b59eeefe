// Register model of a UART (UART0 on this board: the console on PA0/PA1), with a terminal on the
// host side of its receive line.
//
// As the model implements it:
// - Baud rate: UART clock / (16 x divisor), 8 x with HSE, divisor = IBRD + FBRD / 64. The UART
// clock is
//   the system clock (CC = 0) or the 16 MHz precision oscillator (CC = 5). IBRD and FBRD read back
//   at once but take effect only with the next LCRH write, which latches them.
// - FIFOs: 16 entries each way with LCRH.FEN set, a one-character holding register without.
//   Clearing FEN flushes what waits to be transmitted.
// - Receiving: the host's terminal sends its bytes one after another, 8 data bits, no parity, one
//   stop bit, at its own baud rate (9600 unless told otherwise), in simulated time; a byte arrives
//   when its stop bit ends. It sends bytes handed to it, or takes them from a stream as its line
//   becomes free: a byte per frame when the stream has one, else the line idles for a frame and
//   the stream is asked again. It is received only while UARTEN and RXE are set. The receiver keeps
//   its data bits as sent but sets the framing-error bit when its line format is not 8 data bits
//   without parity, or when its baud rate is so far off the sender's that it samples the stop bit
//   outside the sender's stop bit (about 5 % off). A byte that finds the FIFO full is lost and sets
//   the overrun bits.
// - Receive interrupts: RXRIS when a byte brings the FIFO to the level of IFLS.RXIFLSEL (1 byte
//   without FIFO), cleared by ICR or by reads that take the FIFO below that level. RTRIS, the
//   receive time-out, when the FIFO is not empty and no byte has arrived for 32 bit periods of the
//   UART's own baud rate; the period restarts with every arriving byte, and RTRIS clears by ICR or
//   when the FIFO is read empty. A time-out cleared with bytes left in the FIFO comes again only
//   after another byte has arrived. The line to the interrupt controller is high while a bit is set
//   in RIS and IM.
// - Transmitting: each byte written to DR while UARTEN and TXE are set is recorded and occupies the
//   line for one frame at the UART's baud rate; FR.BUSY, TXFE and TXFF follow. No transmit
//   interrupt is raised.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "sim/core/clock.hpp"
#include "sim/core/recent_log.hpp"
#include "sim/core/registers.hpp"
#include "sim/core/system_clock.hpp"
#include "sim/mcu/nvic.hpp"
#include "sim/trace/trace_wires.hpp"

namespace sim {

namespace uart_reg {
inline constexpr std::uint32_t DR = 0x000;
inline constexpr std::uint32_t RSR = 0x004;  // read: receive status; write (ECR): clear it
inline constexpr std::uint32_t FR = 0x018;
inline constexpr std::uint32_t IBRD = 0x024;
inline constexpr std::uint32_t FBRD = 0x028;
inline constexpr std::uint32_t LCRH = 0x02C;
inline constexpr std::uint32_t CTL = 0x030;
inline constexpr std::uint32_t IFLS = 0x034;
inline constexpr std::uint32_t IM = 0x038;
inline constexpr std::uint32_t RIS = 0x03C;
inline constexpr std::uint32_t MIS = 0x040;
inline constexpr std::uint32_t ICR = 0x044;
inline constexpr std::uint32_t CC = 0xFC8;

inline constexpr std::uint32_t DR_FE = 1u << 8;
inline constexpr std::uint32_t DR_OE = 1u << 11;
inline constexpr std::uint32_t RSR_FE = 1u << 0;
inline constexpr std::uint32_t RSR_OE = 1u << 3;
inline constexpr std::uint32_t FR_BUSY = 1u << 3;
inline constexpr std::uint32_t FR_RXFE = 1u << 4;
inline constexpr std::uint32_t FR_TXFF = 1u << 5;
inline constexpr std::uint32_t FR_RXFF = 1u << 6;
inline constexpr std::uint32_t FR_TXFE = 1u << 7;
inline constexpr std::uint32_t LCRH_PEN = 1u << 1;
inline constexpr std::uint32_t LCRH_EPS = 1u << 2;
inline constexpr std::uint32_t LCRH_STP2 = 1u << 3;
inline constexpr std::uint32_t LCRH_FEN = 1u << 4;
inline constexpr std::uint32_t LCRH_WLEN_SHIFT = 5;
inline constexpr std::uint32_t CTL_UARTEN = 1u << 0;
inline constexpr std::uint32_t CTL_HSE = 1u << 5;
inline constexpr std::uint32_t CTL_TXE = 1u << 8;
inline constexpr std::uint32_t CTL_RXE = 1u << 9;
inline constexpr std::uint32_t CTL_RESET = CTL_TXE | CTL_RXE;
inline constexpr std::uint32_t IFLS_RESET = 0x12;  // both levels at half full
inline constexpr std::uint32_t INT_RX = 1u << 4;
inline constexpr std::uint32_t INT_RT = 1u << 6;
inline constexpr std::uint32_t INT_FE = 1u << 7;
inline constexpr std::uint32_t INT_OE = 1u << 10;
inline constexpr std::uint32_t CC_PIOSC = 0x5;
inline constexpr std::uint32_t INTERRUPTS = 0x17FF;

inline constexpr auto kRegisters = declare_registers({
    // Write: a byte to send; read: the oldest received entry, with its error bits.
    rw(DR, "UARTDR", 0, 0xFF).hooked(kReadWriteHook).read_changes(),
    // Read: the errors of the last character taken (and overrun); any write (ECR) clears them.
    rw(RSR, "UARTRSR", 0, 0xF).hooked(kWriteHook),
    ro(FR, "UARTFR", FR_TXFE | FR_RXFE).hooked(kReadHook),
    unmodelled(0x020, "UARTILPR"),
    // IBRD and FBRD take effect with the next LCRH write.
    rw(IBRD, "UARTIBRD", 0, 0xFFFF),
    rw(FBRD, "UARTFBRD", 0, 0x3F),
    rw(LCRH, "UARTLCRH", 0, 0xFF).hooked(kWriteHook),
    rw(CTL, "UARTCTL", CTL_RESET, 0xCFBF).hooked(kWriteHook),
    rw(IFLS, "UARTIFLS", IFLS_RESET, 0x3F),
    rw(IM, "UARTIM", 0, INTERRUPTS).hooked(kWriteHook),
    ro(RIS, "UARTRIS"),
    ro(MIS, "UARTMIS").hooked(kReadHook),
    wo(ICR, "UARTICR", INTERRUPTS).hooked(kWriteHook),
    unmodelled(0x048, "UARTDMACTL"),
    unmodelled(0x0A4, "UART9BITADDR"),
    unmodelled(0x0A8, "UART9BITAMASK"),
    unmodelled(0xFC0, "UARTPP"),
    rw(CC, "UARTCC", 0, 0xF),
});
}  // namespace uart_reg

class Uart final : public RegisterModel<Uart, uart_reg::kRegisters>, public ClockEventOwner {
  public:
    static constexpr std::uint32_t kFifoDepth = 16;
    static constexpr std::uint32_t kHostBaud = 9600;
    static constexpr unsigned kTimeoutBits = 32;

    // `system_clock` is the UART clock unless CC selects the precision internal oscillator.
    Uart(Clock& clock, const SystemClockSource& system_clock, InterruptLine line)
        : clock_(clock), system_clock_(system_clock), line_(line) {
        clock_.adopt(*this);
    }
    Uart(const Uart&) = delete;
    Uart& operator=(const Uart&) = delete;

    // The host's terminal sends `bytes` on the receive line at `baud`, after whatever it is still
    // sending.
    void send_from_host(std::span<const std::uint8_t> bytes, std::uint32_t baud = kHostBaud);
    // Bytes the host's terminal has still to send (not yet arrived).
    std::size_t host_bytes_waiting() const { return host_queue_.size(); }

    // What a stream has for the host's terminal when its line is free to start a byte.
    struct HostOffer {
        enum class Kind { Byte, Nothing, End };
        Kind kind = Kind::End;
        std::uint8_t byte = 0;
    };
    using HostStream = std::function<HostOffer()>;
    // The host's terminal sends what `stream` gives at `baud`, after the bytes it still has. The
    // stream is asked each time the line is free: a byte starts at once and arrives one frame
    // later; with nothing yet the line idles for one frame (ten bit times) and the stream is asked
    // again, so a byte that becomes ready while the line idles starts at most one character time
    // late, as after a pause of the sender, and an idle line costs one question per frame; End
    // ends the stream. A stream faster than the line is asked no faster than the line runs.
    void stream_from_host(HostStream stream, std::uint32_t baud = kHostBaud);
    // Whether the host's terminal still takes bytes from a stream.
    bool host_streaming() const { return static_cast<bool>(host_stream_); }

    // The baud rate that the latched divisor and the UART clock give, or nullopt when the divisor
    // is not usable (0).
    std::optional<double> baud() const;

    // Receive FIFO contents, oldest first: data in bits 7:0, error bits 11:8 as DR returns them.
    std::vector<std::uint16_t> receive_fifo() const { return {rx_fifo_.begin(), rx_fifo_.end()}; }
    // The bytes the firmware sent, in order: the most recent (at least the last
    // kTransmittedCapacity / 2; see sim/core/recent_log.hpp).
    static constexpr std::size_t kTransmittedCapacity = 65536;
    const std::vector<std::uint8_t>& transmitted() const { return transmitted_.entries(); }
    // Bytes sent no longer in the log (older than what it keeps).
    std::uint64_t transmitted_dropped() const { return transmitted_.dropped(); }

    struct ReceiveCounts {
        std::uint64_t sent = 0;            // bytes the host's terminal started to send
        std::uint64_t arrived = 0;         // bytes that reached the receive line
        std::uint64_t stored = 0;          // of them, put into the FIFO
        std::uint64_t framing_errors = 0;  // of those, with the framing-error bit
        std::uint64_t overruns = 0;        // lost: the FIFO was full
        std::uint64_t lost_while_off = 0;  // lost: UART or receiver disabled, or no baud rate
        std::uint64_t taken = 0;           // read from DR by the firmware
    };
    const ReceiveCounts& receive_counts() const { return counts_; }
    // Puts the frames on `transmit` (what the firmware sends, in its line format at its baud rate)
    // and `receive` (what the host's terminal sends, 8N1 at its own rate) of `sink` (nullptr: no
    // more); both lines idle high. A frame's levels are put when its byte is queued, from the time
    // its start bit begins.
    void trace_to(WireSink* sink, Wire transmit, Wire receive);

    // Whether the UART and its receiver were ever both enabled (CTL.UARTEN and RXE).
    bool receiver_was_enabled() const { return receiver_was_enabled_; }

    // Its timed events: the host's line free for the next byte, a byte arriving, the receive
    // time-out of one generation (in the bits above).
    void clock_event(std::uint64_t what) override;
    // The registers, the FIFOs, the bytes on their way both ways and the counts; the host's stream
    // (--uart-in) lies outside the board and stays as the run set it up.
    void visit_state(StateArchive& archive);

  private:
    friend class RegisterModel<Uart, uart_reg::kRegisters>;
    enum Event : std::uint64_t { kHostLineFree = 0, kHostByteArrives = 1, kReceiveTimeout = 2 };
    static constexpr unsigned kEventBits = 2;
    static constexpr std::uint8_t kDr = slot(uart_reg::DR);
    static constexpr std::uint8_t kRsr = slot(uart_reg::RSR);
    static constexpr std::uint8_t kFr = slot(uart_reg::FR);
    static constexpr std::uint8_t kIbrd = slot(uart_reg::IBRD);
    static constexpr std::uint8_t kFbrd = slot(uart_reg::FBRD);
    static constexpr std::uint8_t kLcrh = slot(uart_reg::LCRH);
    static constexpr std::uint8_t kCtl = slot(uart_reg::CTL);
    static constexpr std::uint8_t kIfls = slot(uart_reg::IFLS);
    static constexpr std::uint8_t kIm = slot(uart_reg::IM);
    static constexpr std::uint8_t kRis = slot(uart_reg::RIS);
    static constexpr std::uint8_t kMis = slot(uart_reg::MIS);
    static constexpr std::uint8_t kIcr = slot(uart_reg::ICR);
    static constexpr std::uint8_t kCc = slot(uart_reg::CC);

    std::uint32_t read_hook(std::uint8_t slot, std::uint32_t offset);
    void write_hook(std::uint8_t slot, std::uint32_t offset, std::uint32_t value);

    std::uint32_t depth() const { return (reg(kLcrh) & uart_reg::LCRH_FEN) != 0 ? kFifoDepth : 1; }
    std::uint32_t receive_level() const;
    unsigned frame_bits() const;
    std::optional<double> bit_cycles() const;
    std::uint32_t uart_clock_hz() const;

    void schedule_next_host_byte();
    void arrive(std::uint8_t byte, std::uint32_t sender_baud);
    void restart_receive_timeout();
    std::uint32_t take_received();
    void transmit(std::uint8_t byte);
    std::size_t transmit_pending();
    void update_line();
    struct FrameFormat {
        unsigned data_bits = 8;
        bool parity = false;
        bool even = false;
        unsigned stop_bits = 1;
    };
    void put_frame(Wire wire, bool& state, std::uint8_t byte, FrameFormat format, double start,
                   double bit);

    Clock& clock_;
    const SystemClockSource& system_clock_;
    InterruptLine line_;

    std::uint32_t latched_divisor_ = 0;  // in 1/64 steps

    std::deque<std::uint16_t> rx_fifo_;
    std::uint64_t timeout_generation_ = 0;
    ReceiveCounts counts_;
    bool receiver_was_enabled_ = false;

    struct HostByte {
        std::uint8_t byte;
        std::uint32_t baud;
        void visit_state(StateArchive& archive) { archive.values(byte, baud); }
    };
    std::deque<HostByte> host_queue_;
    bool host_sending_ = false;
    HostStream host_stream_;
    std::uint32_t host_stream_baud_ = kHostBaud;
    double host_line_free_ = 0;  // cycle at which the host's line is free for the next byte

    WireSink* trace_ = nullptr;
    Wire transmit_wire_ = Wire::PA1;
    Wire receive_wire_ = Wire::PA0;
    bool transmit_level_ = true;  // the levels last put on the traced wires
    bool receive_level_ = true;

    std::deque<std::uint64_t> tx_done_;  // cycle at which each byte still on its way has gone
    RecentLog<std::uint8_t> transmitted_{kTransmittedCapacity};
};

}  // namespace sim
