#include "tools/lib/gdb_server/target_memory.hpp"

#include "tools/lib/emulator/memory_map.hpp"

namespace gdb_server {

namespace {

using namespace emulator::memory;

enum class Space { Memory, Registers, None };

// Where the bytes [address, address + length) lie, when they lie all in one space.
Space space_of(std::uint32_t address, std::uint32_t length) {
    const std::uint64_t end = std::uint64_t{address} + length;
    const auto inside = [&](std::uint32_t base, std::uint32_t size) {
        return address >= base && end <= std::uint64_t{base} + size;
    };
    if (inside(kFlashBase, kFlashSize) || inside(kSramBase, kSramSize)) {
        return Space::Memory;
    }
    if (inside(kPeripheralBase, kPeripheralSize) || inside(kSystemBase, kSystemSize) ||
        inside(kDwtBase, kDwtSize)) {
        return Space::Registers;
    }
    return Space::None;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> TargetMemory::read(std::uint32_t address,
                                                            std::uint32_t length) {
    std::vector<std::uint8_t> bytes(length);
    switch (space_of(address, length)) {
        case Space::Memory:
            if (!cpu_.read(address, bytes)) {
                return std::nullopt;
            }
            return bytes;
        case Space::Registers:
            for (std::uint32_t i = 0; i < length; ++i) {
                const std::uint32_t byte_address = address + i;
                const auto word = bus_.peek(byte_address & ~3u);
                if (!word) {
                    return std::nullopt;
                }
                bytes[i] = static_cast<std::uint8_t>(*word >> (8 * (byte_address % 4)));
            }
            return bytes;
        case Space::None:
            break;
    }
    return std::nullopt;
}

bool TargetMemory::write(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    switch (space_of(address, length)) {
        case Space::Memory:
            return cpu_.write(address, bytes);
        case Space::Registers: {
            if (address % 4 != 0 || length % 4 != 0) {
                return false;  // the models are word registers
            }
            for (std::uint32_t i = 0; i < length; i += 4) {
                const std::uint32_t word =
                    std::uint32_t{bytes[i]} | std::uint32_t{bytes[i + 1]} << 8 |
                    std::uint32_t{bytes[i + 2]} << 16 | std::uint32_t{bytes[i + 3]} << 24;
                if (!bus_.peek(address + i)) {
                    return false;  // no model, its clock off, or a data register
                }
                bus_.write(address + i, word);
            }
            return true;
        }
        case Space::None:
            break;
    }
    return false;
}

}  // namespace gdb_server
