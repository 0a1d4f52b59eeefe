// Register model of a synchronous serial interface (SSI) in master mode, with the chips wired to
// it.
//
// - Registers: CR0 (frame format, data size, serial clock rate), CR1 (enable, loopback, master or
//   slave), DR (transmit FIFO on write, receive FIFO on read), SR (FIFO flags and BSY), CPSR (even
//   clock prescaler), CC (baud clock source), the interrupt mask and status registers.
// - Both FIFOs hold eight frames. A frame goes on the wire as soon as the port is enabled and the
//   transmit FIFO holds one; it lasts data-size bits at the real bit rate, clock / (CPSDVSR x
//   (1 + SCR)), in virtual time, and BSY stays set while a frame is on the wire or frames are
//   queued. A write to a full transmit FIFO is lost; a frame received into a full receive FIFO is
//   lost and sets the overrun flag.
// - At the end of a frame the byte goes to every chip whose chip-select pin is low at that moment,
//   and the receive FIFO gets what the chips drove (the line idles high: with no chip selected a
//   frame reads all ones). Chips understand 8-bit Freescale SPI frames in mode 0 or 3 only; other
//   frames reach no chip and are counted. In loopback the frame comes straight back.
// - Every selection of a chip that carried at least one frame is recorded, from the falling to the
//   rising edge of its chip select, with the bytes sent and received.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/core/clock.hpp"
#include "sim/core/recent_log.hpp"
#include "sim/core/registers.hpp"
#include "sim/core/spi_device.hpp"
#include "sim/core/system_clock.hpp"
#include "sim/mcu/gpio_port.hpp"
#include "sim/trace/trace_wires.hpp"

namespace sim {

namespace ssi_reg {
inline constexpr std::uint32_t CR0 = 0x000;
inline constexpr std::uint32_t CR1 = 0x004;
inline constexpr std::uint32_t DR = 0x008;
inline constexpr std::uint32_t SR = 0x00C;
inline constexpr std::uint32_t CPSR = 0x010;
inline constexpr std::uint32_t IM = 0x014;
inline constexpr std::uint32_t RIS = 0x018;
inline constexpr std::uint32_t MIS = 0x01C;
inline constexpr std::uint32_t ICR = 0x020;
inline constexpr std::uint32_t DMACTL = 0x024;
inline constexpr std::uint32_t CC = 0xFC8;

inline constexpr std::uint32_t CR0_SPO = 1u << 6;
inline constexpr std::uint32_t CR0_SPH = 1u << 7;
inline constexpr std::uint32_t CR1_LBM = 1u << 0;
inline constexpr std::uint32_t CR1_SSE = 1u << 1;
inline constexpr std::uint32_t CR1_MS = 1u << 2;
inline constexpr std::uint32_t SR_TFE = 1u << 0;
inline constexpr std::uint32_t SR_TNF = 1u << 1;
inline constexpr std::uint32_t SR_RNE = 1u << 2;
inline constexpr std::uint32_t SR_RFF = 1u << 3;
inline constexpr std::uint32_t SR_BSY = 1u << 4;
inline constexpr std::uint32_t RIS_ROR = 1u << 0;
inline constexpr std::uint32_t RIS_RT = 1u << 1;
inline constexpr std::uint32_t RIS_RX = 1u << 2;
inline constexpr std::uint32_t RIS_TX = 1u << 3;
inline constexpr std::uint32_t CC_PIOSC = 0x5;

inline constexpr auto kRegisters = declare_registers({
    rw(CR0, "SSICR0", 0, 0xFFFF).hooked(kWriteHook),
    rw(CR1, "SSICR1", 0, 0x1F).hooked(kWriteHook),
    // Write: into the transmit FIFO; read: out of the receive FIFO.
    rw(DR, "SSIDR", 0, 0xFFFF).hooked(kReadWriteHook).read_changes(),
    ro(SR, "SSISR", SR_TFE | SR_TNF).hooked(kReadHook),
    rw(CPSR, "SSICPSR", 0, 0xFE).hooked(kWriteHook),  // even: bit 0 reads 0
    rw(IM, "SSIIM", 0, 0xF),
    // Transmit and receive levels come from the FIFOs, the overrun flag is kept here.
    ro(RIS, "SSIRIS", RIS_TX).hooked(kReadHook),
    ro(MIS, "SSIMIS").hooked(kReadHook),
    wo(ICR, "SSIICR", RIS_ROR | RIS_RT).hooked(kWriteHook),
    rw(DMACTL, "SSIDMACTL", 0, 0x3),
    unmodelled(0xFC0, "SSIPP"),
    rw(CC, "SSICC", 0, 0xF),
});
}  // namespace ssi_reg

class Ssi final : public RegisterModel<Ssi, ssi_reg::kRegisters>,
                  public PinListener,
                  public ClockEventOwner {
  public:
    static constexpr std::size_t kFifoDepth = 8;

    // `system_clock` is the port's bit clock unless CC selects the precision internal oscillator.
    Ssi(Clock& clock, const SystemClockSource& system_clock);
    ~Ssi() override;
    Ssi(const Ssi&) = delete;
    Ssi& operator=(const Ssi&) = delete;

    // Wires `device` to the bus, selected while pin `pin_mask` of `port` is low. `name` labels its
    // selections in the record.
    void attach(std::string name, SpiDevice& device, GpioPort& port, std::uint8_t pin_mask);
    // Takes a chip off the board: its chip select then selects nothing and the line stays high.
    void detach(const SpiDevice& device);

    // The port's clock, receive and transmit signals come out on `pins` of `port` (alternate
    // function number `function`). Frames while any of them is not set up that way (alternate
    // function, digital enable, pin control) reach no chip and receive 0. Without this call the
    // signals always reach the chips.
    void route_through(GpioPort& port, std::uint8_t pins, std::uint8_t function);
    bool pins_routed() const;

    void pins_changed(PortId port, std::uint8_t before, std::uint8_t after) override;

    // One selection of a chip: the frames exchanged between its chip select falling and rising.
    struct Transaction {
        std::string chip;
        const SpiDevice* device = nullptr;
        std::vector<std::uint8_t> sent;      // master to chip
        std::vector<std::uint8_t> received;  // what the receive line carried
        std::uint64_t selected_at = 0;       // virtual time of the falling edge
        std::uint64_t deselected_at = 0;     // and of the rising edge
    };
    // Completed selections that carried frames, in the order their chip selects rose: the most
    // recent (at least the last kTransactionCapacity / 2; see sim/core/recent_log.hpp).
    static constexpr std::size_t kTransactionCapacity = 65536;  // a chip erase polls 50,000 times
    const std::vector<Transaction>& transactions() const { return transactions_.entries(); }
    void clear_transactions() { transactions_.clear(); }
    // Selections no longer in the record (older than what it keeps, or cleared).
    std::uint64_t transactions_dropped() const { return transactions_.dropped(); }

    struct Stats {
        std::uint64_t frames = 0;                 // frames that ended on the wire
        std::uint64_t unselected_frames = 0;      // with no chip selected
        std::uint64_t misformatted_frames = 0;    // not 8-bit SPI mode 0 or 3, so no chip took them
        std::uint64_t unrouted_frames = 0;        // while the signals did not reach the pins
        std::uint64_t dropped_writes = 0;         // writes to a full transmit FIFO
        std::uint64_t overruns = 0;               // frames lost to a full receive FIFO
        std::uint64_t changes_while_enabled = 0;  // CR0 or CPSR written with the port enabled
    };
    const Stats& stats() const { return stats_; }

    // The frame on the wire ends (the only event the port schedules).
    void clock_event(std::uint64_t /*what*/) override { finish_frame(); }
    // The registers, the FIFOs, the frame on the wire and each chip select's open selection; the
    // wiring (chips, pins, routing) is the board's and the transaction log an observation.
    void visit_state(StateArchive& archive);

    // Puts the clock, transmit and receive levels of each frame on `sink` (nullptr: no more): the
    // clock idles at SPO and makes one pulse per bit, bits go out most significant first, set at
    // the start of their bit time (SPH 0) or at the clock's first edge (SPH 1). The receive line
    // carries what the chips drove, known at the frame's end; the transmit line keeps its last
    // bit and the receive line idles high between frames.
    void trace_to(WireSink* sink, Wire clock, Wire transmit, Wire receive);

    bool enabled() const { return (reg(kCr1) & ssi_reg::CR1_SSE) != 0; }
    bool busy() const { return shifting_ || !transmit_.empty(); }
    // The bit rate the registers give now, in bit/s (0 when they give no bit clock).
    double bit_rate() const;
    // Length of one frame in virtual clock cycles (0 when there is no bit clock).
    std::uint64_t frame_cycles() const;

  private:
    friend class RegisterModel<Ssi, ssi_reg::kRegisters>;
    static constexpr std::uint8_t kCr0 = slot(ssi_reg::CR0);
    static constexpr std::uint8_t kCr1 = slot(ssi_reg::CR1);
    static constexpr std::uint8_t kDr = slot(ssi_reg::DR);
    static constexpr std::uint8_t kSr = slot(ssi_reg::SR);
    static constexpr std::uint8_t kCpsr = slot(ssi_reg::CPSR);
    static constexpr std::uint8_t kIm = slot(ssi_reg::IM);
    static constexpr std::uint8_t kRis = slot(ssi_reg::RIS);
    static constexpr std::uint8_t kMis = slot(ssi_reg::MIS);
    static constexpr std::uint8_t kIcr = slot(ssi_reg::ICR);
    static constexpr std::uint8_t kCc = slot(ssi_reg::CC);

    std::uint32_t read_hook(std::uint8_t slot, std::uint32_t offset);
    void write_hook(std::uint8_t slot, std::uint32_t offset, std::uint32_t value);

    struct Slot {
        std::string name;
        SpiDevice* device;
        GpioPort* port;
        std::uint8_t pin_mask;
        bool selected;
        Transaction open;
    };

    unsigned data_bits() const;
    std::uint32_t bit_clock_hz() const;
    void start_frame_if_ready();
    void finish_frame();
    std::uint16_t exchange_on_wire(std::uint16_t word);
    void chip_select_changed(Slot& slot, bool selected);
    std::uint32_t raw_interrupts() const;
    void put_bits(Wire wire, bool& state, std::uint16_t word, bool with_clock);
    void put_line(Wire wire, bool& state, bool level, double cycle);

    Clock& clock_;
    const SystemClockSource& system_clock_;
    GpioPort* routing_port_ = nullptr;
    std::uint8_t routing_pins_ = 0;
    std::uint8_t routing_function_ = 0;
    std::vector<Slot> slots_;
    std::vector<GpioPort*> watched_ports_;

    std::uint32_t ris_overrun_ = 0;
    std::deque<std::uint16_t> transmit_;
    std::deque<std::uint16_t> receive_;
    bool shifting_ = false;
    std::uint16_t on_wire_ = 0;

    WireSink* trace_ = nullptr;
    Wire clock_wire_ = Wire::PD0;
    Wire transmit_wire_ = Wire::PD3;
    Wire receive_wire_ = Wire::PD2;
    bool clock_level_ = false;  // the levels last put on the traced wires
    bool transmit_level_ = false;
    bool receive_level_ = true;
    bool traced_frame_ = false;        // the frame on the wire has its clock and transmit bits out
    std::uint64_t frame_start_ = 0;    // cycle at which it started
    std::uint64_t traced_cycles_ = 0;  // and its length

    RecentLog<Transaction> transactions_{kTransactionCapacity};
    Stats stats_;
};

}  // namespace sim
