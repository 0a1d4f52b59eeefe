#include "tools/lib/emulator/busy_wait.hpp"

#include <array>

#include "tools/lib/emulator/memory_map.hpp"

namespace emulator {

namespace {

// The Thumb encodings the shapes are made of (ARMv7-M architecture manual, 16-bit forms).
constexpr std::uint16_t kBneMinus6 = 0xD1FD;  // bne to the instruction before it

std::optional<std::uint16_t> halfword(const UnicornCpu& cpu, std::uint32_t address) {
    std::array<std::uint8_t, 2> bytes{};
    if (!memory::in_flash(address) || !cpu.read(address, bytes)) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// subs rN, #1 (T2) or subs rN, rN, #1 (T1): the register, else none.
std::optional<unsigned> subtract_one(std::uint16_t h) {
    if ((h & 0xF8FF) == 0x3801) {
        return (h >> 8) & 7u;
    }
    if ((h & 0xFFC0) == 0x1E40 && ((h >> 3) & 7u) == (h & 7u)) {
        return h & 7u;
    }
    return std::nullopt;
}

struct HalfwordAccess {
    unsigned rt;
    unsigned rn;
    std::uint32_t offset;
};

// ldrh (0x8800) or strh (0x8000) rt, [rn, #offset]
std::optional<HalfwordAccess> halfword_access(std::uint16_t h, std::uint16_t opcode) {
    if ((h & 0xF800) != opcode) {
        return std::nullopt;
    }
    return HalfwordAccess{h & 7u, (h >> 3) & 7u, ((h >> 6) & 0x1Fu) * 2};
}

bool is_uxth_self(std::uint16_t h, unsigned r) {
    return h == (0xB280 | r << 3 | r);
}

std::uint32_t branch_target(std::uint32_t address, std::int32_t halfwords) {
    return address + 4 + static_cast<std::uint32_t>(halfwords * 2);
}

// The flags that `a - b` (SUBS, CMP) leaves, in APSR's bit positions.
std::uint32_t subtract_flags(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t r = a - b;
    const std::uint32_t n = r >> 31;
    const std::uint32_t z = r == 0 ? 1 : 0;
    const std::uint32_t c = a >= b ? 1 : 0;
    const std::uint32_t v = (((a ^ b) & (a ^ r)) >> 31) & 1u;
    return n << 31 | z << 30 | c << 29 | v << 28;
}

// The flags that `a + b` (ADDS) leaves.
std::uint32_t add_flags(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t r = a + b;
    const std::uint32_t n = r >> 31;
    const std::uint32_t z = r == 0 ? 1 : 0;
    const std::uint32_t c = r < a ? 1 : 0;
    const std::uint32_t v = ((~(a ^ b) & (a ^ r)) >> 31) & 1u;
    return n << 31 | z << 30 | c << 29 | v << 28;
}

constexpr std::uint32_t kFlagBits = 0xF0000000;

void set_flags(UnicornCpu& cpu, std::uint32_t flags) {
    const std::uint32_t apsr = cpu.reg(UC_ARM_REG_APSR);
    cpu.set_reg(UC_ARM_REG_APSR_NZCV, (apsr & ~kFlagBits) | flags);
}

int register_id(unsigned number) {
    return UC_ARM_REG_R0 + static_cast<int>(number);
}

}  // namespace

std::optional<BusyWait> BusyWait::recognise(const UnicornCpu& cpu, std::uint32_t head) {
    const auto first = halfword(cpu, head);
    if (!first) {
        return std::nullopt;
    }
    BusyWait wait;
    if (const auto counter = subtract_one(*first)) {
        if (halfword(cpu, head + 2) != kBneMinus6) {
            return std::nullopt;
        }
        wait.shape_ = Shape::CountDown;
        wait.counter_ = *counter;
        wait.pass_ = {head, head + 2};
        wait.pass_length_ = 2;
        return wait;
    }

    const auto load = halfword_access(*first, 0x8800);
    if (!load || load->rt == load->rn) {
        return std::nullopt;
    }
    const unsigned rt = load->rt;
    const auto extend = halfword(cpu, head + 2);
    const auto compare = halfword(cpu, head + 4);
    const auto exit_branch = halfword(cpu, head + 6);
    if (!extend || !is_uxth_self(*extend, rt) || !compare || (*compare & 0xFFC7) != (0x4280 | rt) ||
        !exit_branch || (*exit_branch & 0xFF00) != 0xD900) {
        return std::nullopt;
    }
    const unsigned rl = (*compare >> 3) & 7u;
    if (rl == rt) {
        return std::nullopt;
    }
    const std::uint32_t body =
        branch_target(head + 6, static_cast<std::int8_t>(*exit_branch & 0xFF));
    const auto reload = halfword(cpu, body);
    const auto increment = halfword(cpu, body + 2);
    const auto narrow = halfword(cpu, body + 4);
    const auto store = halfword(cpu, body + 6);
    const auto back = halfword(cpu, body + 8);
    if (!reload || !increment || !narrow || !store || !back) {
        return std::nullopt;
    }
    const auto reloaded = halfword_access(*reload, 0x8800);
    const auto stored = halfword_access(*store, 0x8000);
    const auto same_variable = [&](const std::optional<HalfwordAccess>& access) {
        return access && access->rt == rt && access->rn == load->rn &&
               access->offset == load->offset;
    };
    // The branch back: b (T2), its 11-bit offset sign-extended.
    const std::int32_t back_offset = static_cast<std::int32_t>((*back & 0x7FFu) << 21) >> 21;
    if (!same_variable(reloaded) || *increment != (0x3001 | rt << 8) ||
        !is_uxth_self(*narrow, rt) || !same_variable(stored) || (*back & 0xF800) != 0xE000 ||
        branch_target(body + 8, back_offset) != head) {
        return std::nullopt;
    }
    // The body must not overlap the head's four instructions (it would then be another loop).
    if (body >= head && body < head + 8) {
        return std::nullopt;
    }
    wait.shape_ = Shape::CountUpHalfword;
    wait.counter_ = rt;
    wait.base_ = load->rn;
    wait.limit_ = rl;
    wait.offset_ = load->offset;
    wait.pass_ = {head, head + 2, head + 4, head + 6, body, body + 2, body + 4, body + 6, body + 8};
    wait.pass_length_ = 9;
    return wait;
}

std::optional<std::uint32_t> BusyWait::counter_address(const UnicornCpu& cpu) const {
    if (shape_ != Shape::CountUpHalfword) {
        return std::nullopt;
    }
    return cpu.reg(register_id(base_)) + offset_;
}

std::uint64_t BusyWait::passes_left(const UnicornCpu& cpu) const {
    if (shape_ == Shape::CountDown) {
        // Each pass subtracts one and goes round while the result is not 0: from 0 the count wraps
        // and runs 2^32 passes in all.
        return static_cast<std::uint32_t>(cpu.reg(register_id(counter_)) - 1);
    }
    const std::uint32_t address = cpu.reg(register_id(base_)) + offset_;
    std::array<std::uint8_t, 2> bytes{};
    if ((address & 1u) != 0 || !memory::in_sram(address) || !memory::in_sram(address + 1) ||
        !cpu.read(address, bytes)) {
        return 0;
    }
    const std::uint32_t value = bytes[0] | static_cast<std::uint32_t>(bytes[1]) << 8;
    const std::uint32_t limit = cpu.reg(register_id(limit_));
    // A limit of 0xFFFF or more lets the counter wrap and never leave: not skipped.
    if (limit >= 0xFFFF || value > limit) {
        return 0;
    }
    return limit - value + 1;
}

void BusyWait::skip(UnicornCpu& cpu, std::uint64_t passes) const {
    if (passes == 0) {
        return;
    }
    const int counter = register_id(counter_);
    if (shape_ == Shape::CountDown) {
        const std::uint32_t left = cpu.reg(counter) - static_cast<std::uint32_t>(passes);
        cpu.set_reg(counter, left);
        set_flags(cpu, subtract_flags(left + 1, 1));  // the last pass's subs
        return;
    }
    const std::uint32_t address = cpu.reg(register_id(base_)) + offset_;
    std::array<std::uint8_t, 2> bytes{};
    cpu.read(address, bytes);
    const std::uint32_t value =
        (bytes[0] | static_cast<std::uint32_t>(bytes[1]) << 8) + static_cast<std::uint32_t>(passes);
    bytes = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    cpu.write(address, bytes);
    cpu.set_reg(counter, value);
    set_flags(cpu, add_flags(value - 1, 1));  // the last pass's adds; cmp's flags came before it
}

}  // namespace emulator
