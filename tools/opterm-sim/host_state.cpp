#include "tools/opterm-sim/host_state.hpp"

#include <link.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include "sim/core/state_archive.hpp"
#include "tools/opterm-sim/firmware_pointers.hpp"

// Bounds of the section that holds every firmware variable (firmware/base/firmware_ram.hpp).
extern "C" char __start_firmware_ram[];
extern "C" char __stop_firmware_ram[];

namespace opterm_sim {

namespace host_state {

constexpr std::uint64_t kNullPointer = ~std::uint64_t{0};
static_assert(sizeof(std::uintptr_t) == sizeof(std::uint64_t), "a host address is kept in 64 bits");

// The loaded module (program or shared object) that holds the firmware, as the dynamic loader
// placed it: the address its offsets count from and the memory each of its segments covers.
struct LoadedModule {
    std::uintptr_t base = 0;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> spans;  // [first, end) of each segment
    std::string file;
    bool holds(std::uintptr_t address) const {
        return std::any_of(spans.begin(), spans.end(), [address](const auto& span) {
            return address >= span.first && address < span.second;
        });
    }
};

struct ModuleSearch {
    std::uintptr_t address;
    LoadedModule found;
};

int look_at_module(dl_phdr_info* info, std::size_t, void* data) {
    auto& search = *static_cast<ModuleSearch*>(data);
    LoadedModule module;
    module.base = info->dlpi_addr;
    for (std::size_t i = 0; i < info->dlpi_phnum; ++i) {
        const auto& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD) {
            const std::uintptr_t first = info->dlpi_addr + header.p_vaddr;
            module.spans.emplace_back(first, first + header.p_memsz);
        }
    }
    if (!module.holds(search.address)) {
        return 0;
    }
    // The program itself has no name in the loader's list; its file is the process's own.
    const char* name = info->dlpi_name;
    module.file = name == nullptr || *name == '\0' ? "/proc/self/exe" : name;
    search.found = std::move(module);
    return 1;
}

const LoadedModule& firmware_module() {
    static const LoadedModule module = [] {
        ModuleSearch search{reinterpret_cast<std::uintptr_t>(__start_firmware_ram), {}};
        dl_iterate_phdr(look_at_module, &search);
        return search.found;
    }();
    return module;
}

// FNV-1a of the module's file as one piece; 0 when it cannot be read (no state is saved then).
std::uint64_t module_fingerprint() {
    static const std::uint64_t fingerprint = [] {
        std::ifstream in(firmware_module().file, std::ios::binary);
        std::vector<std::uint8_t> bytes;
        std::array<char, 65536> chunk;
        while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
            bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + in.gcount());
        }
        if (in.bad() || bytes.empty()) {
            return std::uint64_t{0};
        }
        const std::array<board_state::LoadablePiece, 1> pieces = {
            board_state::LoadablePiece{0, bytes}};
        return board_state::image_fingerprint(pieces);
    }();
    return fingerprint;
}

std::span<std::uint8_t> section() {
    const auto start = reinterpret_cast<std::uintptr_t>(__start_firmware_ram);
    const auto stop = reinterpret_cast<std::uintptr_t>(__stop_firmware_ram);
    return {reinterpret_cast<std::uint8_t*>(__start_firmware_ram), stop - start};
}

std::size_t slot_offset(const FirmwarePointer& pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer.slot) -
           reinterpret_cast<std::uintptr_t>(__start_firmware_ram);
}

std::string hex(std::uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace host_state

board_state::StateIdentity HostFirmwareState::identity() {
    return {kHostRunner, host_state::module_fingerprint(), board_state::board_fingerprint()};
}

std::string HostFirmwareState::save(std::vector<std::uint8_t>& part) {
    const host_state::LoadedModule& module = host_state::firmware_module();
    if (host_state::module_fingerprint() == 0) {
        return "cannot read " + module.file +
               ", the file that holds the firmware, which a state "
               "names";
    }
    const std::span<std::uint8_t> live = host_state::section();
    std::vector<std::uint8_t> bytes(live.begin(), live.end());
    for (const FirmwarePointer& pointer : kFirmwarePointers) {
        std::uintptr_t address = 0;
        std::memcpy(&address, pointer.slot, sizeof address);
        std::uint64_t kept = host_state::kNullPointer;
        if (address != 0) {
            if (!module.holds(address)) {
                return "the firmware variable '" + std::string(pointer.name) + "' holds " +
                       host_state::hex(address) + ", outside the module that holds the firmware (" +
                       module.file + "): no other process could read it back";
            }
            kept = address - module.base;
        }
        std::memcpy(bytes.data() + host_state::slot_offset(pointer), &kept, sizeof kept);
    }
    part.clear();
    auto archive = sim::StateArchive::writer(part);
    archive.values(reset_done_, bytes);
    return "";
}

bool HostFirmwareState::load(std::span<const std::uint8_t> part) {
    const host_state::LoadedModule& module = host_state::firmware_module();
    const std::span<std::uint8_t> live = host_state::section();
    bool was_reset = false;
    std::vector<std::uint8_t> bytes;
    auto archive = sim::StateArchive::reader(part);
    archive.values(was_reset, bytes);
    if (!archive.ok() || archive.remaining() != 0 || bytes.size() != live.size()) {
        return false;
    }
    // Every address is checked before the section changes.
    std::array<std::uintptr_t, kFirmwarePointers.size()> addresses{};
    for (std::size_t i = 0; i < kFirmwarePointers.size(); ++i) {
        std::uint64_t kept = 0;
        std::memcpy(&kept, bytes.data() + host_state::slot_offset(kFirmwarePointers[i]),
                    sizeof kept);
        if (kept != host_state::kNullPointer) {
            addresses[i] = module.base + static_cast<std::uintptr_t>(kept);
            if (kept >= UINTPTR_MAX - module.base || !module.holds(addresses[i])) {
                return false;
            }
        }
    }
    std::copy(bytes.begin(), bytes.end(), live.begin());
    for (std::size_t i = 0; i < kFirmwarePointers.size(); ++i) {
        std::memcpy(live.data() + host_state::slot_offset(kFirmwarePointers[i]), &addresses[i],
                    sizeof addresses[i]);
    }
    reset_done_ = was_reset;
    return true;
}

}  // namespace opterm_sim
