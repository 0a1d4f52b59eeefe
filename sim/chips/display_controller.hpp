// Model of the S1D13781 display controller and its 240 x 320 panel, as the board wires it: it
// watches the hand-driven 8-bit bus on the GPIO pins (data PG0..PG7, write strobe PK0, read strobe
// PK1, address/data select PK2, chip select PK3, reset PA6) and sees strobe edges, never function
// calls.
//
// Bus decoding, as the model implements it:
// - A byte cycle is a complete strobe pulse (falling edge, then rising edge) while chip select is
// low.
//   Lines that merely rise from their power-up level to idle are no cycle.
// - Address phase (PK2 low): each write strobe latches one address byte, least significant first.
//   The rising edge of PK2 ends the phase: three bytes set a 24-bit address; a single byte is the
//   short form of the status read and selects register 0x060800 + byte (the firmware sends 0x22);
//   any other count is counted as bad_address_length and leaves no address.
// - Data phase (PK2 high): a write strobe stores the byte at the current address, a read strobe
// drives
//   the byte at the current address onto PG0..PG7 until it rises again; both advance the address by
//   one. The short-form read of register 0x22 answers with the status byte and does not advance, so
//   a controller can be polled; a read of 0x060822 by its full address returns the written
//   register.
// - Status byte: bit 7 is the vertical non-display flag, other bits read 0. A frame lasts 1/60 s of
//   virtual time, counted from power-up, and is split into kFrameLines lines: the first
//   kDisplayLines show the picture, the remaining ones are the vertical non-display period.
// - Reset low: registers back to 0, address forgotten; strobes are counted as strobe_in_reset and
// do
//   nothing else. Display memory keeps its content, as the controller's SRAM does.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/core/clock.hpp"
#include "sim/core/pins.hpp"
#include "sim/core/recent_log.hpp"

namespace sim {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

class DisplayController final : public PinListener {
  public:
    static constexpr std::uint32_t kMemorySize = 0x60000;  // 384 KB of display memory
    static constexpr std::uint32_t kRegisterBase = 0x060800;
    static constexpr std::uint32_t kRegisterCount = 0x100;  // byte addresses 0x060800..0x0608FF
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 320;
    static constexpr std::uint32_t kBytesPerPixel = 3;  // blue, green, red

    // Registers whose role the model knows.
    static constexpr std::uint32_t kPowerModeRegister = 0x060804;
    static constexpr std::uint32_t kMainLayerStartLow = 0x060842;
    static constexpr std::uint32_t kMainLayerStartHigh = 0x060844;
    static constexpr std::uint16_t kNormalMode = 2;
    static constexpr std::uint8_t kStatusRegisterNumber = 0x22;
    static constexpr std::uint8_t kVerticalNonDisplayBit = 0x80;

    // Frame timing of the status byte.
    static constexpr std::uint64_t kFramesPerSecond = 60;
    static constexpr std::uint64_t kFrameLines = 340;
    static constexpr std::uint64_t kDisplayLines = 320;

    // Line bits of the bus.
    static constexpr std::uint8_t kWriteStrobe = 0x01;  // PK0, active low
    static constexpr std::uint8_t kReadStrobe = 0x02;   // PK1, active low
    static constexpr std::uint8_t kDataPhase = 0x04;    // PK2, low = address phase
    static constexpr std::uint8_t kChipSelect = 0x08;   // PK3, active low
    static constexpr std::uint8_t kResetLine = 0x40;    // PA6, active low

    // Registers itself as listener on the control port and the reset line (see pins_changed).
    DisplayController(Clock& clock, Pins& data, Pins& control, Pins& reset);

    void pins_changed(PortId port, std::uint8_t before, std::uint8_t after) override;

    // A fault: the controller does not answer (not fitted, or without power). It sees no bus cycle
    // and drives nothing, so the data lines float and a read takes what the port's pads give
    // (without a pull, 0); the panel is dark. Switched off, it decodes the bus again.
    void set_present(bool present);

    // Display memory, registers, the bus cycle in progress and the counts; the cycle log and its
    // listener belong to whoever watches.
    void visit_state(StateArchive& archive);
    bool present() const { return present_; }

    struct Violations {
        std::uint64_t data_without_address = 0;  // a data phase with no address cycle before it
        std::uint64_t strobe_in_reset = 0;       // strobes while the reset line is low
        std::uint64_t address_out_of_range =
            0;                                 // a data byte for an address beyond memory/registers
        std::uint64_t bad_address_length = 0;  // an address phase of other than 1 or 3 bytes
        std::uint64_t total() const {
            return data_without_address + strobe_in_reset + address_out_of_range +
                   bad_address_length;
        }
    };
    struct Stats {
        std::uint64_t register_writes = 0;  // complete 16-bit register writes
        std::uint64_t memory_bytes_written = 0;
        std::uint64_t pixels_written = 0;  // memory bytes written / 3
        std::uint64_t status_reads = 0;
        Violations violations;
    };
    // Virtual time of the last edge on a control line (strobes, phase, chip select).
    std::uint64_t last_bus_activity() const { return last_bus_activity_; }
    const Stats& stats() const {
        stats_.pixels_written = stats_.memory_bytes_written / kBytesPerPixel;
        return stats_;
    }

    // Every byte cycle on the bus, for tests; off by default because it grows fast. Cycles while
    // the controller is in reset are not recorded.
    enum class CycleKind : std::uint8_t { AddressByte, DataWrite, DataRead };
    struct Cycle {
        CycleKind kind;
        std::uint8_t byte;
        std::uint64_t cycle;  // virtual time of the strobe edge
    };
    void record_cycles(bool on) {
        record_cycles_ = on;
        refresh_logging();
    }
    const std::vector<Cycle>& cycles() const { return cycles_; }
    void clear_cycles() { cycles_.clear(); }

    // Hears of every byte cycle as it happens, the same cycles the log keeps, without the log's
    // memory: for a caller that looks at each cycle once.
    class CycleListener {
      public:
        virtual ~CycleListener() = default;
        virtual void bus_cycle(const Cycle& cycle) = 0;
    };
    // One listener at a time; nullptr removes it.
    void set_cycle_listener(CycleListener* listener) {
        cycle_listener_ = listener;
        refresh_logging();
    }
    const CycleListener* cycle_listener() const { return cycle_listener_; }

    // Every complete register write, in order (address 0x060800 + number, 16-bit value). A register
    // write is its low byte (even address) followed by its high byte in the same data phase.
    struct RegisterWrite {
        std::uint32_t address;
        std::uint16_t value;
        friend bool operator==(const RegisterWrite&, const RegisterWrite&) = default;
    };
    // The most recent register writes (at least the last kRegisterWriteCapacity / 2; see
    // sim/core/recent_log.hpp).
    static constexpr std::size_t kRegisterWriteCapacity = 4096;
    const std::vector<RegisterWrite>& register_writes() const { return register_writes_.entries(); }
    // Register writes no longer in the log (older than what it keeps).
    std::uint64_t register_writes_dropped() const { return register_writes_.dropped(); }

    // The 16-bit register holding `address` (an odd address means the same register); 0 outside.
    std::uint16_t register_value(std::uint32_t address) const;
    // A byte of display memory; 0 outside it.
    std::uint8_t memory_byte(std::uint32_t address) const;
    bool in_reset() const { return in_reset_; }
    bool panel_on() const;  // out of reset and in normal mode (power mode register = 2)
    std::uint32_t main_layer_start() const;

    // The status byte a read would return now, and its vertical non-display flag.
    std::uint8_t status_byte() const;
    bool vertical_non_display() const;

    // What the panel shows at (x, y): display memory from the main-layer start, 3 bytes per pixel
    // in the order blue, green, red; black while the panel is dark or beyond display memory.
    Rgb pixel(int x, int y) const;
    // The whole panel, 240 x 320, R G B per pixel, rows top to bottom.
    std::vector<std::uint8_t> panel_rgb() const;

  private:
    // What pins_changed does for every change but a data byte's strobe edges.
    [[gnu::noinline]] void other_change(PortId port, std::uint8_t before, std::uint8_t after);
    void control_changed(std::uint8_t before, std::uint8_t after);
    void reset_changed(bool low);
    void write_strobe_done(std::uint8_t lines);
    void read_strobe_started(std::uint8_t lines);
    void end_address_phase();
    void store_data_byte(std::uint8_t byte);
    // A data byte beyond display memory: a register's byte, or out of range.
    [[gnu::noinline]] void store_register_byte(std::uint32_t at, std::uint8_t byte);
    std::uint8_t load_data_byte();
    void log(CycleKind kind, std::uint8_t byte);
    void refresh_logging() { logging_ = record_cycles_ || cycle_listener_ != nullptr; }
    void forget_address();

    Clock& clock_;
    Pins& data_;
    Pins& control_;
    Pins& reset_;
    PortId control_id_;
    std::uint64_t last_bus_activity_ = 0;
    mutable Stats stats_;  // pixels_written follows memory_bytes_written when read
    bool record_cycles_ = false;
    CycleListener* cycle_listener_ = nullptr;
    bool logging_ = false;  // the log or a listener wants the cycles
    std::vector<Cycle> cycles_;
    RecentLog<RegisterWrite> register_writes_{kRegisterWriteCapacity};
    std::vector<std::uint8_t> memory_ = std::vector<std::uint8_t>(kMemorySize, 0);
    std::vector<std::uint8_t> registers_ = std::vector<std::uint8_t>(kRegisterCount, 0);

    // Bus decoding state.
    bool in_reset_ = true;
    bool write_pulse_ = false;  // the write strobe fell and has not risen yet
    bool driving_bus_ = false;  // a read strobe is low and the model drives PG0..PG7
    std::array<std::uint8_t, 3> address_bytes_{};
    unsigned address_byte_count_ = 0;
    std::uint32_t address_ = 0;
    bool address_valid_ = false;
    bool status_selected_ = false;   // the short form selected the status register
    bool low_byte_pending_ = false;  // an even register byte waits for its high byte
    bool present_ = true;
};

}  // namespace sim
