#include "tools/lib/emulator/peripheral_routing.hpp"

#include "tools/lib/emulator/memory_map.hpp"

namespace emulator {

PeripheralRouting::PeripheralRouting(UnicornCpu& cpu, sim::Bus& bus)
    : cpu_(cpu),
      bus_(bus),
      peripherals_{this, memory::kPeripheralBase, memory::kPeripheralSize},
      system_{this, memory::kSystemBase, memory::kSystemSize},
      dwt_{this, memory::kDwtBase, memory::kDwtSize} {}

bool PeripheralRouting::map_regions() {
    for (Region* region : {&peripherals_, &system_, &dwt_}) {
        const std::uint32_t size = region->size;
        // The register callbacks see an unaligned word access only as the two aligned words the
        // engine splits it into; a memory hook sees the access as the instruction made it.
        uc_hook hook = 0;
        if (uc_mmio_map(cpu_.engine(), region->base, size, &on_read, region, &on_write, region) !=
                UC_ERR_OK ||
            uc_hook_add(cpu_.engine(), &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                        reinterpret_cast<void*>(&on_any_access), this, region->base,
                        region->base + size - 1) != UC_ERR_OK) {
            return false;
        }
    }
    return true;
}

std::optional<PeripheralRouting::BadAccess> PeripheralRouting::take_bad_access() {
    auto bad = bad_;
    bad_.reset();
    return bad;
}

void PeripheralRouting::refuse(FaultKind kind, std::uint32_t address, bool write) {
    if (!bad_) {
        bad_ = BadAccess{kind, address, write};
    }
    cpu_.stop();
}

bool PeripheralRouting::admit(std::uint32_t address, unsigned size, bool write) {
    if (bad_) {
        return false;  // the rest of a refused instruction's accesses
    }
    if (size != 4) {
        refuse(FaultKind::NarrowRegisterAccess, address, write);
        return false;
    }
    return true;
}

void PeripheralRouting::check_bus(std::uint32_t address, bool write, const Refusals& before) {
    const auto& after = bus_.counters();
    if (after.unclocked != before.unclocked) {
        refuse(FaultKind::ClockGatedModule, address, write);
    } else if (after.unmapped != before.unmapped) {
        refuse(FaultKind::NoRegisterModel, address, write);
    } else if (after.refused_unmodelled != before.refused_unmodelled) {
        refuse(FaultKind::UnmodelledRegister, address, write);
    }
}

PeripheralRouting::Refusals PeripheralRouting::refusals() const {
    const auto& counters = bus_.counters();
    return {counters.unmapped, counters.unclocked, counters.refused_unmodelled};
}

void PeripheralRouting::on_any_access(uc_engine* /*uc*/, uc_mem_type type, std::uint64_t address,
                                      int size, std::int64_t /*value*/, void* routing) {
    auto* self = static_cast<PeripheralRouting*>(routing);
    // The engine's access sizes are powers of two: a mask, not a division, on every access.
    if ((address & static_cast<std::uint64_t>(size - 1)) != 0) {
        self->refuse(FaultKind::UnalignedAccess, static_cast<std::uint32_t>(address),
                     type == UC_MEM_WRITE);
    }
}

std::uint64_t PeripheralRouting::on_read(uc_engine* /*uc*/, std::uint64_t offset, unsigned size,
                                         void* region) {
    const auto& r = *static_cast<Region*>(region);
    PeripheralRouting& self = *r.routing;
    const std::uint32_t address = r.base + static_cast<std::uint32_t>(offset);
    if (!self.admit(address, size, false)) {
        return 0;
    }
    self.touched_ = true;
    self.last_address_ = address;
    const Refusals before = self.refusals();
    const std::uint32_t value = self.bus_.read(address);
    self.check_bus(address, false, before);
    return value;
}

void PeripheralRouting::on_write(uc_engine* /*uc*/, std::uint64_t offset, unsigned size,
                                 std::uint64_t value, void* region) {
    const auto& r = *static_cast<Region*>(region);
    PeripheralRouting& self = *r.routing;
    const std::uint32_t address = r.base + static_cast<std::uint32_t>(offset);
    if (!self.admit(address, size, true)) {
        return;
    }
    self.touched_ = true;
    self.last_address_ = address;
    // No model makes bus accesses of its own: an answered write counted no refusal.
    const Refusals before = self.refusals();
    if (!self.bus_.write(address, static_cast<std::uint32_t>(value))) {
        self.check_bus(address, true, before);
    }
}

}  // namespace emulator
