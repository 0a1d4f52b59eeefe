#include "sim/bus.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

namespace sim {

const char* bus_fault_title(BusFaultKind kind) {
    return kind == BusFaultKind::Unclocked ? "register access to a module with its clock off"
                                           : "register access where the board has no register";
}

void Bus::map(std::uint32_t base, std::uint32_t size, Peripheral& peripheral, std::string name,
              std::function<bool()> clocked) {
    assert(base % kPageSize == 0 && size % kPageSize == 0 && size > 0);
    regions_.push_back(Region{base, size, &peripheral, std::move(name), std::move(clocked)});
    const int index = static_cast<int>(regions_.size() - 1);
    for (std::uint32_t page = base; page - base < size; page += kPageSize) {
        if (page >= kApertureBase && page - kApertureBase < kAperturePages * kPageSize) {
            aperture_[(page - kApertureBase) / kPageSize] = index;
        }
    }
}

const Bus::Region* Bus::find(std::uint32_t address) const {
    if (address >= kApertureBase && address - kApertureBase < kAperturePages * kPageSize) {
        const int index = aperture_[(address - kApertureBase) / kPageSize];
        return index < 0 ? nullptr : &regions_[static_cast<std::size_t>(index)];
    }
    const auto found = std::find_if(regions_.begin(), regions_.end(), [address](const Region& r) {
        return address >= r.base && address - r.base < r.size;
    });
    return found == regions_.end() ? nullptr : &*found;
}

std::uint32_t Bus::read(std::uint32_t address) {
    const std::uint32_t value = read_unobserved(address);
    if (observer_) {
        observer_(Access{address, value, false});
    }
    return value;
}

std::uint32_t Bus::read_unobserved(std::uint32_t address) {
    ++counters_.reads;
    const Region* region = find(address);
    if (region == nullptr) {
        ++counters_.unmapped;
        counters_.last_bad_address = address;
        return 0;
    }
    if (region->clocked && !region->clocked()) {
        ++counters_.unclocked;
        counters_.last_bad_address = address;
        return 0;
    }
    return region->peripheral->read(address - region->base);
}

void Bus::write(std::uint32_t address, std::uint32_t value) {
    write_unobserved(address, value);
    if (observer_) {
        observer_(Access{address, value, true});
    }
}

void Bus::write_unobserved(std::uint32_t address, std::uint32_t value) {
    ++counters_.writes;
    const Region* region = find(address);
    if (region == nullptr) {
        ++counters_.unmapped;
        counters_.last_bad_address = address;
        return;
    }
    if (region->clocked && !region->clocked()) {
        ++counters_.unclocked;
        counters_.last_bad_address = address;
        return;
    }
    region->peripheral->write(address - region->base, value);
}

std::optional<std::uint32_t> Bus::peek(std::uint32_t address) {
    const Region* region = find(address);
    if (region == nullptr || (region->clocked && !region->clocked())) {
        return std::nullopt;
    }
    const std::uint32_t offset = address - region->base;
    if (region->peripheral->read_has_side_effects(offset)) {
        return std::nullopt;
    }
    return region->peripheral->read(offset);
}

std::string Bus::region_name(std::uint32_t address) const {
    const Region* region = find(address);
    return region == nullptr ? std::string{} : region->name;
}

}  // namespace sim
