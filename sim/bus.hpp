// The simulated board's register bus: routes an address to the peripheral model mapped there.
// Mapping is by 4 KB pages, the granularity of the microcontroller's peripheral apertures.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/peripheral.hpp"

namespace sim {

// A register access the chip refuses with a bus fault, and the words a fault report gives it.
enum class BusFaultKind { Unclocked, Unmapped };
const char* bus_fault_title(BusFaultKind kind);

struct BusFault {
    BusFaultKind kind;
    std::uint32_t address;
    bool write;
    std::uint64_t cycle;  // virtual time of the access
};

class Bus {
  public:
    static constexpr std::uint32_t kPageSize = 0x1000;

    // A mapped region answers only while `clocked` says so (nullptr = always). The bus counts an
    // access to an unclocked module or where nothing is mapped and leaves the models alone; the
    // processor's side (sim/runner.hpp) turns it into a fault, as the chip does.
    void map(std::uint32_t base, std::uint32_t size, Peripheral& peripheral, std::string name,
             std::function<bool()> clocked = nullptr);

    std::uint32_t read(std::uint32_t address);
    // What a read of `address` returns now, for a debugger: nothing where no model answers (no
    // region, or its clock off) or where the model's read has side effects; counts nothing and
    // tells no observer.
    std::optional<std::uint32_t> peek(std::uint32_t address);
    void write(std::uint32_t address, std::uint32_t value);

    struct Counters {
        std::uint64_t reads = 0;
        std::uint64_t writes = 0;
        std::uint64_t unmapped = 0;   // accesses where no model is mapped
        std::uint64_t unclocked = 0;  // accesses to a module whose clock is off
        std::uint32_t last_bad_address = 0;
    };
    const Counters& counters() const { return counters_; }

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
    };
    const Region* find(std::uint32_t address) const;
    std::uint32_t read_unobserved(std::uint32_t address);
    void write_unobserved(std::uint32_t address, std::uint32_t value);

    std::vector<Region> regions_;
    // Fast path for the peripheral aperture 0x40000000..0x400FFFFF: one slot per page.
    static constexpr std::uint32_t kApertureBase = 0x40000000;
    static constexpr std::uint32_t kAperturePages = 0x100;
    std::vector<int> aperture_ = std::vector<int>(kAperturePages, -1);
    Counters counters_;
    std::function<void(const Access&)> observer_;
};

}  // namespace sim
