// The simulated board's register bus: routes an address to the peripheral model mapped there.
// Mapping is by 4 KB pages, the granularity of the microcontroller's peripheral apertures.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/core/peripheral.hpp"
#include "sim/core/pins.hpp"
#include "sim/core/state_archive.hpp"

namespace sim {

// A register access the chip refuses with a bus fault, and the words a fault report gives it.
enum class BusFaultKind { Unclocked, Unmapped, UnmodelledRegister };
const char* bus_fault_title(BusFaultKind kind);

struct BusFault {
    BusFaultKind kind;
    std::uint32_t address;
    bool write;
    std::uint64_t cycle;  // virtual time of the access
    void visit_state(StateArchive& archive) { archive.values(kind, address, write, cycle); }
};

// A module's clock gate as the bus reads it: the module answers while `*word & mask` is non-zero
// (the system control model's RCGCx word and the module's bit).
struct ClockGate {
    const std::uint32_t* word;
    std::uint32_t mask;
};

// Accesses to one register the board does not model, in one mapped module.
struct UnmodelledRegister {
    std::string module;  // the region's name ("SSI1")
    std::uint32_t address;
    std::uint32_t offset;  // from the module's base
    std::string name;      // the data sheet's name, "" when the model declares none
    std::uint64_t reads;
    std::uint64_t writes;
    // The name, or the offset in hex ("0x0A8") where the model has none.
    std::string label() const;
};

class Bus final : private UnmodelledAccessSink {
  public:
    Bus() = default;
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    static constexpr std::uint32_t kPageSize = 0x1000;

    // A mapped region answers only while `clocked` says so (nullptr = always). The bus counts an
    // access to an unclocked module or where nothing is mapped and leaves the models alone; the
    // processor's side (sim/board/runner.hpp) turns it into a fault, as the chip does. A later
    // mapping of a page of the peripheral aperture takes the page over. Inside the aperture a
    // region is whole 4 KB pages; outside it (the processor's private bus) whole words, and a
    // later region mapped over part of an earlier one answers for its words (SysTick inside the
    // system control space page).
    void map(std::uint32_t base, std::uint32_t size, Peripheral& peripheral, std::string name,
             std::function<bool()> clocked = nullptr);
    // The same with the module's clock gate read straight from its register word, which the bus
    // checks on every access without a call.
    void map(std::uint32_t base, std::uint32_t size, Peripheral& peripheral, std::string name,
             ClockGate gate);
    // A GPIO port: the same, and the writes to its data window go to its pins inline, without a
    // call through the model (the display bus's traffic).
    void map(std::uint32_t base, std::uint32_t size, Peripheral& peripheral, Pins& data_window,
             std::string name, ClockGate gate);

    // Every access counts; one that lands on a clocked page of the peripheral aperture goes
    // straight to its model through the page table, any other takes the general path.
    std::uint32_t read(std::uint32_t address) {
        const std::uint32_t value = read_unobserved(address);
        if (observer_) {
            observer_(Access{address, value, false});
        }
        return value;
    }
    // What a read of `address` returns now, for a debugger: nothing where no model answers (no
    // region, or its clock off) or where the model's read has side effects; counts nothing and
    // tells no observer.
    std::optional<std::uint32_t> peek(std::uint32_t address);
    // True when a model answered; false when the access was refused (and counted).
    bool write(std::uint32_t address, std::uint32_t value) {
        const bool answered = write_unobserved(address, value);
        if (observer_) {
            observer_(Access{address, value, true});
        }
        return answered;
    }

    struct Counters {
        std::uint64_t reads = 0;
        std::uint64_t writes = 0;
        std::uint64_t unmapped = 0;   // accesses where no model is mapped
        std::uint64_t unclocked = 0;  // accesses to a module whose clock is off
        // Accesses to a register the board does not model (read 0, write dropped), and of them
        // those refused because the registers are strict.
        std::uint64_t unmodelled = 0;
        std::uint64_t refused_unmodelled = 0;
        std::uint32_t last_bad_address = 0;
        BusFaultKind last_refusal = BusFaultKind::Unmapped;  // what the last refused access was
        // Every access the chip (or the strict board) refuses with a bus fault.
        std::uint64_t refused() const { return unmapped + unclocked + refused_unmodelled; }
    };
    const Counters& counters() const { return counters_; }

    // The counts, and those of each register the board does not model; the map and the observer
    // are the board's and the run's.
    void visit_state(StateArchive& archive);

    // Strict registers: an access to a register the board does not model is refused like one to
    // an unclocked module (counted in refused_unmodelled, a write reports false), so that a run
    // stops there with a fault. Off by default: such an access is only counted and named.
    // Every access then takes the general path, which sees the refusal; the fast path stays as it
    // is without them.
    void set_strict_registers(bool strict);
    bool strict_registers() const { return strict_registers_; }
    // Every register the board does not model that was accessed, by address, with its counts.
    std::vector<UnmodelledRegister> unmodelled_registers() const;

    // An observer sees every access after it happened (for traces and tests); empty = none.
    struct Access {
        std::uint32_t address;
        std::uint32_t value;
        bool write;
    };
    void set_observer(std::function<void(const Access&)> observer) {
        observer_ = std::move(observer);
    }

    // Name of the region that holds `address`, or "" when none does.
    std::string region_name(std::uint32_t address) const;

  private:
    struct Region {
        std::uint32_t base;
        std::uint32_t size;
        Peripheral* peripheral;
        std::string name;
        std::function<bool()> clocked;
        ClockGate gate;               // word nullptr: no register gate (see `clocked`)
        Pins* data_window = nullptr;  // a GPIO port's pins, written inline
    };
    // One page of the peripheral aperture 0x40000000..0x400FFFFF: the region mapped there, and,
    // where its gate is a register bit or it has none and the registers are not strict, what the
    // fast path needs to reach its model.
    struct Page {
        int region = -1;
        Peripheral* peripheral = nullptr;  // nullptr: take the general path
        Pins* data_window = nullptr;       // with the model: its data window's pins
        std::uint32_t base = 0;
        const std::uint32_t* gate_word = nullptr;
        std::uint32_t gate_mask = 0;
    };
    static constexpr std::uint32_t kApertureBase = 0x40000000;
    static constexpr std::uint32_t kAperturePages = 0x100;

    void add_region(Region region);
    // The model the fast path reaches on a page of `region` (nullptr: the general path).
    Peripheral* fast_path_model(const Region& region) const;
    const Region* find(std::uint32_t address) const;
    // The model that answers `address` at once, or nullptr when the general path must decide.
    const Page* clocked_page(std::uint32_t address) const {
        if (address - kApertureBase >= kAperturePages * kPageSize) {
            return nullptr;
        }
        const Page& page = aperture_[(address - kApertureBase) / kPageSize];
        if (page.peripheral == nullptr || (*page.gate_word & page.gate_mask) == 0) {
            return nullptr;
        }
        return &page;
    }
    std::uint32_t read_unobserved(std::uint32_t address) {
        ++counters_.reads;
        if (const Page* page = clocked_page(address)) {
            return page->peripheral->read(address - page->base);
        }
        return read_general(address);
    }
    bool write_unobserved(std::uint32_t address, std::uint32_t value) {
        ++counters_.writes;
        if (const Page* page = clocked_page(address)) {
            // cppcheck-suppress shadowVariable ; the outer one is a member of another struct
            const std::uint32_t offset = address - page->base;
            if (page->data_window != nullptr && offset < Pins::kDataWindowEnd) {
                page->data_window->write_data_window(offset, value);
            } else {
                page->peripheral->write(offset, value);
            }
            return true;
        }
        return write_general(address, value);
    }
    std::uint32_t read_general(std::uint32_t address);
    bool write_general(std::uint32_t address, std::uint32_t value);
    static bool answers(const Region& region);
    void unmodelled_access(const Peripheral& peripheral, std::uint32_t offset, bool write) override;

    struct UnmodelledCounts {
        std::uint64_t reads = 0;
        std::uint64_t writes = 0;
    };

    std::vector<Region> regions_;
    std::array<Page, kAperturePages> aperture_{};
    Counters counters_;
    std::function<void(const Access&)> observer_;
    bool strict_registers_ = false;
    // By region index and offset.
    std::map<std::pair<int, std::uint32_t>, UnmodelledCounts> unmodelled_;
};

}  // namespace sim
