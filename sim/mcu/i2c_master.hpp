// Register model of one I2C master module of the microcontroller, with the chips on its bus.
//
// A command written to MCS runs on the bus at once: the attached chips see the START, the address
// byte and the data bytes when the command is written, and the master records every event in a
// bus log stamped with the virtual time at which that event is complete on the wire. The controller
// then stays busy for as long as the transfer takes at the programmed bit rate: one SCL period is
// 2 x (1 + TPR) x (6 + 4) system clocks; a START, repeated START or STOP takes one period and a
// byte nine (eight bits and the acknowledge). The received byte, the error bits and the raw
// interrupt appear when the transfer is over.
//
// Commands (MCS write): RUN sends or receives one byte, START puts a START (or, while the master
// holds the bus, a repeated START) and the address byte from MSA before it, STOP ends the transfer
// after it, ACK makes the master acknowledge a received byte. A START with RUN is accepted when the
// master is idle or holds the bus; RUN alone and a bare STOP only while it holds the bus. Anything
// else, a command while the controller is busy, and any command while the master function is off
// (MCR.MFE clear) does nothing and is counted.
//
// An address nobody acknowledges sets ERROR and ADRACK; the master then sends STOP only if the
// command asked for one, and otherwise keeps the bus until a later command ends it (as the hardware
// does: the driver is expected to send STOP). A data byte not acknowledged sets ERROR and DATACK.
// A read with no chip answering returns 0xFF, the level of the released data line.
//
// Not modelled: arbitration with another master (one master per bus; the line faults below stand
// for a data line the master never sees high), clock stretching and so the clock-low time-out
// (MCLKOCNT is kept but never expires), high-speed mode, loopback, the slave function, and the
// interrupt line to the processor (MRIS/MIMR/MMIS/MICR hold the completion flag only).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/core/clock.hpp"
#include "sim/core/i2c_device.hpp"
#include "sim/core/recent_log.hpp"
#include "sim/core/registers.hpp"
#include "sim/core/system_clock.hpp"
#include "sim/trace/trace_wires.hpp"

namespace sim {

namespace i2c_reg {
inline constexpr std::uint32_t MSA = 0x000;
inline constexpr std::uint32_t MCS = 0x004;  // write: control, read: status
inline constexpr std::uint32_t MDR = 0x008;
inline constexpr std::uint32_t MTPR = 0x00C;
inline constexpr std::uint32_t MIMR = 0x010;
inline constexpr std::uint32_t MRIS = 0x014;
inline constexpr std::uint32_t MMIS = 0x018;
inline constexpr std::uint32_t MICR = 0x01C;
inline constexpr std::uint32_t MCR = 0x020;
inline constexpr std::uint32_t MCLKOCNT = 0x024;
inline constexpr std::uint32_t MBMON = 0x02C;

inline constexpr std::uint32_t MSA_RS = 0x01;  // 1 = receive

// MCS written: the command.
inline constexpr std::uint32_t CMD_RUN = 0x01;
inline constexpr std::uint32_t CMD_START = 0x02;
inline constexpr std::uint32_t CMD_STOP = 0x04;
inline constexpr std::uint32_t CMD_ACK = 0x08;

// MCS read: the status.
inline constexpr std::uint32_t MCS_BUSY = 0x01;
inline constexpr std::uint32_t MCS_ERROR = 0x02;
inline constexpr std::uint32_t MCS_ADRACK = 0x04;  // the address was not acknowledged
inline constexpr std::uint32_t MCS_DATACK = 0x08;  // a data byte was not acknowledged
inline constexpr std::uint32_t MCS_ARBLST = 0x10;  // the master lost arbitration
inline constexpr std::uint32_t MCS_IDLE = 0x20;
inline constexpr std::uint32_t MCS_BUSBSY = 0x40;

inline constexpr std::uint32_t MCR_MFE = 0x10;
inline constexpr std::uint32_t MCR_MASK = 0x71;  // LPBK, MFE, SFE, GFE
inline constexpr std::uint32_t MTPR_TPR = 0x7F;
inline constexpr std::uint32_t MRIS_RIS = 0x01;

inline constexpr std::uint32_t kSclLowPhase = 6;
inline constexpr std::uint32_t kSclHighPhase = 4;

inline constexpr auto kRegisters = declare_registers({
    rw(MSA, "I2CMSA", 0, 0xFF),
    // Write: the command; read: the status.
    rw(MCS, "I2CMCS", MCS_IDLE, 0x1F).hooked(kReadWriteHook),
    rw(MDR, "I2CMDR", 0, 0xFF),
    rw(MTPR, "I2CMTPR", 0x1, 0xFF),
    rw(MIMR, "I2CMIMR", 0, 0x3),
    ro(MRIS, "I2CMRIS"),
    ro(MMIS, "I2CMMIS").hooked(kReadHook),
    wo(MICR, "I2CMICR", 0x3).hooked(kWriteHook),
    rw(MCR, "I2CMCR", 0, MCR_MASK),
    // Kept, never expires: the board's chips do not stretch the clock.
    rw(MCLKOCNT, "I2CMCLKOCNT", 0, 0xFF),
    ro(MBMON, "I2CMBMON", 0x3).hooked(kReadHook),
    unmodelled(0x038, "I2CMCR2"),
    unmodelled(0x800, "I2CSOAR"),
    unmodelled(0x804, "I2CSCSR"),
    unmodelled(0x808, "I2CSDR"),
    unmodelled(0x80C, "I2CSIMR"),
    unmodelled(0x810, "I2CSRIS"),
    unmodelled(0x814, "I2CSMIS"),
    unmodelled(0x818, "I2CSICR"),
    unmodelled(0xFC0, "I2CPP"),
    unmodelled(0xFC4, "I2CPC"),
});
}  // namespace i2c_reg

class I2cMaster final : public RegisterModel<I2cMaster, i2c_reg::kRegisters> {
  public:
    // SCL is timed in periods of `system_clock`.
    I2cMaster(const Clock& clock, const SystemClockSource& system_clock)
        : clock_(clock), system_clock_(system_clock) {}

    // Every access first delivers what a finished command produced.
    std::uint32_t read(std::uint32_t offset) override {
        settle();
        return read_register(offset);
    }
    void write(std::uint32_t offset, std::uint32_t value) override;

    // Puts a chip on the bus (it stays there until detached or destroyed with the board).
    void attach(I2cDevice& device) { devices_.push_back(&device); }
    void detach(I2cDevice& device);

    // The record of the bus. `byte` is the address or data byte (0 for START and STOP); `ack` is
    // the chip's acknowledge of an address or written byte, the master's of a read byte; `cycle` is
    // the virtual time at which the event is complete on the wire.
    enum class EventKind : std::uint8_t {
        Start,
        RepeatedStart,
        AddressByte,
        DataWrite,
        DataRead,
        Stop
    };
    struct BusEvent {
        EventKind kind;
        std::uint8_t byte;
        bool ack;
        std::uint64_t cycle;
    };
    // The most recent bus events (at least the last kLogCapacity / 2; see sim/core/recent_log.hpp).
    static constexpr std::size_t kLogCapacity = 4096;
    const std::vector<BusEvent>& bus_log() const { return log_.entries(); }
    void clear_bus_log() { log_.clear(); }
    // Events no longer in the log (older than what it keeps, or cleared).
    std::uint64_t bus_log_dropped() const { return log_.dropped(); }

    // Processor cycles (virtual time) per SCL period at the programmed timer period: as many
    // system clocks at 16 MHz.
    std::uint64_t scl_period_cycles() const;
    bool busy() const { return stuck_busy_ || clock_.now() < done_at_; }
    bool holds_bus() const { return holds_bus_; }

    // Fault: the controller never finishes, as on a bus whose lines are held low; BUSY stays set
    // and every command is ignored until the fault is switched off.
    void set_stuck_busy(bool stuck) { stuck_busy_ = stuck; }

    // Faults of the bus's lines. NoPullUps: nothing pulls the lines up (a bus with no chip and no
    // resistors fitted), so both read low; DataHeldLow: a chip holds SDA low. Either way the master
    // never sees the data line high, so every command it accepts loses arbitration at once: after
    // one SCL period it reports ERROR and ARBLST, has put nothing on the wire (no chip sees
    // anything, the bus log stays empty) and holds no bus. MBMON reads both lines low, or SCL high
    // and SDA low.
    enum class LineFault : std::uint8_t { None, NoPullUps, DataHeldLow };
    void set_line_fault(LineFault fault) { line_fault_ = fault; }

    // Puts the bus's clock and data levels on `scl` and `sda` of `sink` (nullptr: no more): a
    // START lowers SDA in the middle of a clock period, each bit sets SDA in the middle of the
    // clock's low phase (6 of the period's 10 phases) and holds it while SCL is high, a repeated
    // START raises both lines and lowers SDA while SCL is high, a STOP raises SDA while SCL is
    // high. Both lines idle high (the board's pull-ups).
    void trace_to(WireSink* sink, Wire scl, Wire sda);

    // Commands that did nothing (master off, controller busy, or not valid in the bus state).
    std::uint64_t ignored_commands() const { return ignored_commands_; }

    // The registers, the command on the wire with what it delivers, the faults; the chip it
    // addresses by its place on the bus. False when that place is not on this bus.
    bool visit_state(StateArchive& archive);

    // The last word written at `offset` (0 if never), for checks of a set-up sequence.
    std::uint32_t word(std::uint32_t offset) const;

  private:
    friend class RegisterModel<I2cMaster, i2c_reg::kRegisters>;
    static constexpr std::uint8_t kMsa = slot(i2c_reg::MSA);
    static constexpr std::uint8_t kMcs = slot(i2c_reg::MCS);
    static constexpr std::uint8_t kMdr = slot(i2c_reg::MDR);
    static constexpr std::uint8_t kMtpr = slot(i2c_reg::MTPR);
    static constexpr std::uint8_t kMimr = slot(i2c_reg::MIMR);
    static constexpr std::uint8_t kMris = slot(i2c_reg::MRIS);
    static constexpr std::uint8_t kMmis = slot(i2c_reg::MMIS);
    static constexpr std::uint8_t kMicr = slot(i2c_reg::MICR);
    static constexpr std::uint8_t kMcr = slot(i2c_reg::MCR);
    static constexpr std::uint8_t kMbmon = slot(i2c_reg::MBMON);

    std::uint32_t read_hook(std::uint8_t slot, std::uint32_t offset);
    void write_hook(std::uint8_t slot, std::uint32_t offset, std::uint32_t value);

    struct Pending {
        std::optional<std::uint8_t> received;
        std::uint32_t errors = 0;
        void visit_state(StateArchive& archive) { archive.values(received, errors); }
    };

    void command(std::uint32_t value);
    void lose_arbitration();
    void settle();
    std::uint32_t status() const;
    void emit(EventKind kind, std::uint8_t byte, bool ack, std::uint64_t periods);
    bool address(std::uint8_t address_byte);
    void transfer_byte(bool master_acks);
    void stop();
    void put_wave(EventKind kind, std::uint8_t byte, bool ack, std::uint64_t start);
    void put_line(bool clock_line, bool level, std::uint64_t cycle);

    const Clock& clock_;
    const SystemClockSource& system_clock_;
    std::vector<I2cDevice*> devices_;
    RecentLog<BusEvent> log_{kLogCapacity};
    Values written_{};          // the last word written to each register
    std::uint32_t errors_ = 0;  // status error bits of the last finished command

    bool holds_bus_ = false;
    bool reading_ = false;  // direction of the current transfer, from the address byte
    I2cDevice* addressed_ = nullptr;
    std::uint64_t done_at_ = 0;    // the running command is over on the wire at this cycle
    std::uint64_t wire_time_ = 0;  // end of the last event put on the wire by the running command
    std::optional<Pending> pending_;  // results the running command delivers once over

    WireSink* trace_ = nullptr;
    Wire scl_wire_ = Wire::PE4;
    Wire sda_wire_ = Wire::PE5;
    bool scl_ = true;  // the levels last put on the traced wires
    bool sda_ = true;

    bool stuck_busy_ = false;
    LineFault line_fault_ = LineFault::None;
    std::uint64_t ignored_commands_ = 0;
};

}  // namespace sim
