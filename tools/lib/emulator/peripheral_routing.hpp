// Routes the processor's accesses to the peripheral aperture (0x40000000..0x400FFFFF), the system
// control space (0xE000E000..0xE000EFFF) and the data watchpoint and trace unit's page
// (0xE0001000..0xE0001FFF) to the simulated board's bus, where the same register models answer as
// for the host build. Time is the emulator's business: the board clock
// already stands at the instruction that makes the access.
//
// The models are word registers. An access the chip would refuse stops the run with a fault: a byte
// or halfword access, a word access off its word boundary, an access to a module whose clock is
// off, or one to an address where the board models nothing (on the chip: a bus fault); with strict
// registers (sim::Bus::set_strict_registers) also one to a register the board does not model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/core/bus.hpp"
#include "tools/lib/emulator/fault.hpp"
#include "tools/lib/emulator/unicorn_cpu.hpp"

namespace emulator {

class PeripheralRouting {
  public:
    struct BadAccess {
        FaultKind kind;
        std::uint32_t address;
        bool write;
    };

    // The object must outlive the engine's use of the regions.
    PeripheralRouting(UnicornCpu& cpu, sim::Bus& bus);
    // Maps the regions in the engine; false if the engine refuses.
    bool map_regions();
    PeripheralRouting(const PeripheralRouting&) = delete;
    PeripheralRouting& operator=(const PeripheralRouting&) = delete;

    // The first refused access since the last call, if any (the engine was asked to stop there).
    std::optional<BadAccess> take_bad_access();

    // Whether a register was read or written since the last call (the models may have changed
    // an interrupt line).
    bool take_touched() {
        const bool touched = touched_;
        touched_ = false;
        return touched;
    }
    // The register the last access reached.
    std::uint32_t last_address() const { return last_address_; }

  private:
    struct Region {
        PeripheralRouting* routing;
        std::uint32_t base;
        std::uint32_t size;
    };
    static std::uint64_t on_read(uc_engine* uc, std::uint64_t offset, unsigned size, void* region);
    static void on_write(uc_engine* uc, std::uint64_t offset, unsigned size, std::uint64_t value,
                         void* region);
    static void on_any_access(uc_engine* uc, uc_mem_type type, std::uint64_t address, int size,
                              std::int64_t value, void* routing);
    bool admit(std::uint32_t address, unsigned size, bool write);
    void refuse(FaultKind kind, std::uint32_t address, bool write);
    // The bus's counts of refused accesses, compared around each access.
    struct Refusals {
        std::uint64_t unmapped;
        std::uint64_t unclocked;
        std::uint64_t refused_unmodelled;
    };
    Refusals refusals() const;
    void check_bus(std::uint32_t address, bool write, const Refusals& before);

    UnicornCpu& cpu_;
    sim::Bus& bus_;
    Region peripherals_;
    Region system_;
    Region dwt_;
    std::optional<BadAccess> bad_;
    bool touched_ = false;
    std::uint32_t last_address_ = 0;
};

}  // namespace emulator
