#include "sim/core/bus.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <iterator>
#include <utility>

namespace sim {

void Bus::visit_state(StateArchive& archive) {
    archive.values(counters_.reads, counters_.writes, counters_.unmapped, counters_.unclocked,
                   counters_.unmodelled, counters_.refused_unmodelled, counters_.last_bad_address,
                   counters_.last_refusal);
    std::vector<std::uint64_t> flat;
    for (const auto& [where, counts] : unmodelled_) {
        flat.insert(flat.end(), {static_cast<std::uint64_t>(where.first), where.second,
                                 counts.reads, counts.writes});
    }
    archive.value(flat);
    if (archive.loading() && archive.ok()) {
        unmodelled_.clear();
        for (std::size_t i = 0; i + 3 < flat.size(); i += 4) {
            unmodelled_[{static_cast<int>(flat[i]), static_cast<std::uint32_t>(flat[i + 1])}] =
                UnmodelledCounts{flat[i + 2], flat[i + 3]};
        }
    }
}

const char* bus_fault_title(BusFaultKind kind) {
    switch (kind) {
        case BusFaultKind::Unclocked:
            return "register access to a module with its clock off";
        case BusFaultKind::Unmapped:
            return "register access where the board has no register";
        case BusFaultKind::UnmodelledRegister:
            return "register access to a register the board does not model";
    }
    return "register access refused";
}

std::string UnmodelledRegister::label() const {
    if (!name.empty()) {
        return name;
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%03X", static_cast<unsigned>(offset));
    return text;
}

namespace {
// The gate word of a region that has no register gate: always open.
constexpr std::uint32_t kAlwaysOpen = 1;
}  // namespace

void Bus::map(std::uint32_t base, std::uint32_t size, Peripheral& peripheral, std::string name,
              std::function<bool()> clocked) {
    add_region(Region{base, size, &peripheral, std::move(name), std::move(clocked), {}});
}

void Bus::map(std::uint32_t base, std::uint32_t size, Peripheral& peripheral, std::string name,
              ClockGate gate) {
    add_region(Region{base, size, &peripheral, std::move(name), nullptr, gate});
}

void Bus::map(std::uint32_t base, std::uint32_t size, Peripheral& peripheral, Pins& data_window,
              std::string name, ClockGate gate) {
    add_region(Region{base, size, &peripheral, std::move(name), nullptr, gate, &data_window});
}

void Bus::add_region(Region region) {
    const std::uint32_t base = region.base;
    const std::uint32_t size = region.size;
    // The peripheral aperture is mapped by whole pages; outside it (the processor's private bus) a
    // region may be a few words inside another region's page, and answers for them (see find).
    [[maybe_unused]] const bool in_aperture = base - kApertureBase < kAperturePages * kPageSize;
    assert(size > 0 && (in_aperture ? base % kPageSize == 0 && size % kPageSize == 0
                                    : base % 4 == 0 && size % 4 == 0));
    regions_.push_back(std::move(region));
    const int index = static_cast<int>(regions_.size() - 1);
    const Region& added = regions_.back();
    added.peripheral->report_unmodelled_to(this);
    for (std::uint32_t page = base; page - base < size; page += kPageSize) {
        if (page >= kApertureBase && page - kApertureBase < kAperturePages * kPageSize) {
            Page& slot = aperture_[(page - kApertureBase) / kPageSize];
            slot = Page{index, fast_path_model(added), added.data_window, base, nullptr, 0};
            if (!added.clocked) {
                slot.gate_word = added.gate.word != nullptr ? added.gate.word : &kAlwaysOpen;
                slot.gate_mask = added.gate.word != nullptr ? added.gate.mask : kAlwaysOpen;
            }
        }
    }
}

// A gate only a function can tell, and strict registers, go the general way on every access.
Peripheral* Bus::fast_path_model(const Region& region) const {
    return region.clocked || strict_registers_ ? nullptr : region.peripheral;
}

void Bus::set_strict_registers(bool strict) {
    strict_registers_ = strict;
    for (Page& page : aperture_) {
        if (page.region >= 0) {
            page.peripheral = fast_path_model(regions_[static_cast<std::size_t>(page.region)]);
        }
    }
}

const Bus::Region* Bus::find(std::uint32_t address) const {
    if (address >= kApertureBase && address - kApertureBase < kAperturePages * kPageSize) {
        const int index = aperture_[(address - kApertureBase) / kPageSize].region;
        return index < 0 ? nullptr : &regions_[static_cast<std::size_t>(index)];
    }
    // The latest mapping that holds the address: a few words mapped over part of an earlier
    // region's page take those words over.
    const auto found = std::find_if(regions_.rbegin(), regions_.rend(), [address](const Region& r) {
        return address >= r.base && address - r.base < r.size;
    });
    return found == regions_.rend() ? nullptr : &*found;
}

bool Bus::answers(const Region& region) {
    if (region.clocked) {
        return region.clocked();
    }
    return region.gate.word == nullptr || (*region.gate.word & region.gate.mask) != 0;
}

std::uint32_t Bus::read_general(std::uint32_t address) {
    const Region* region = find(address);
    if (region == nullptr) {
        ++counters_.unmapped;
        counters_.last_bad_address = address;
        counters_.last_refusal = BusFaultKind::Unmapped;
        return 0;
    }
    if (!answers(*region)) {
        ++counters_.unclocked;
        counters_.last_bad_address = address;
        counters_.last_refusal = BusFaultKind::Unclocked;
        return 0;
    }
    return region->peripheral->read(address - region->base);
}

bool Bus::write_general(std::uint32_t address, std::uint32_t value) {
    const Region* region = find(address);
    if (region == nullptr) {
        ++counters_.unmapped;
        counters_.last_bad_address = address;
        counters_.last_refusal = BusFaultKind::Unmapped;
        return false;
    }
    if (!answers(*region)) {
        ++counters_.unclocked;
        counters_.last_bad_address = address;
        counters_.last_refusal = BusFaultKind::Unclocked;
        return false;
    }
    const std::uint64_t refused_before = counters_.refused_unmodelled;
    region->peripheral->write(address - region->base, value);
    // cppcheck-suppress knownConditionTrueFalse ; write() may count a refusal through the bus
    return counters_.refused_unmodelled == refused_before;
}

std::optional<std::uint32_t> Bus::peek(std::uint32_t address) {
    const Region* region = find(address);
    if (region == nullptr || !answers(*region)) {
        return std::nullopt;
    }
    const std::uint32_t offset = address - region->base;
    if (region->peripheral->read_has_side_effects(offset)) {
        return std::nullopt;
    }
    return region->peripheral->read(offset);
}

void Bus::unmodelled_access(const Peripheral& peripheral, std::uint32_t offset, bool write) {
    // The latest mapping of the model is the one the access came through.
    const auto found = std::find_if(regions_.rbegin(), regions_.rend(),
                                    [&](const Region& r) { return r.peripheral == &peripheral; });
    if (found == regions_.rend()) {
        return;
    }
    const int index = static_cast<int>(std::distance(found, regions_.rend()) - 1);
    UnmodelledCounts& counts = unmodelled_[{index, offset}];
    ++(write ? counts.writes : counts.reads);
    ++counters_.unmodelled;
    if (strict_registers_) {
        ++counters_.refused_unmodelled;
        counters_.last_bad_address = found->base + offset;
        counters_.last_refusal = BusFaultKind::UnmodelledRegister;
    }
}

std::vector<UnmodelledRegister> Bus::unmodelled_registers() const {
    std::vector<UnmodelledRegister> list;
    for (const auto& [key, counts] : unmodelled_) {
        const Region& region = regions_[static_cast<std::size_t>(key.first)];
        list.push_back(UnmodelledRegister{region.name, region.base + key.second, key.second,
                                          region.peripheral->register_name(key.second),
                                          counts.reads, counts.writes});
    }
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return a.address < b.address; });
    return list;
}

std::string Bus::region_name(std::uint32_t address) const {
    const Region* region = find(address);
    return region == nullptr ? std::string{} : region->name;
}

}  // namespace sim
