// Registers declared as data: each register model lists its registers once (offset, the data
// sheet's name, reset value, writable bits, access kind, whether a read changes state), and reads,
// writes, the debugger's side-effect-free look and reset follow from that list. A register that
// does more than store (a FIFO, a status computed from state, a write that clears another
// register's bits) names a hook, and the model's own code answers it.
//
// The values live in one plain array indexed by slot (one slot per register, one per element of a
// register array), so that a model's whole register state can be copied out and put back.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/core/peripheral.hpp"
#include "sim/core/state_archive.hpp"

namespace sim {

enum class RegAccess : std::uint8_t {
    ReadWrite,        // reads what was written, within its writable bits
    ReadOnly,         // a write is ignored
    WriteOnly,        // reads 0
    WriteOneToClear,  // a 1 written clears that bit
    Unmodelled,  // the chip has it, the board does not model it: counted, reads 0, write dropped
};

// Which accesses the model's own code answers instead of the stored value.
enum RegHook : std::uint8_t { kNoHook = 0, kReadHook = 1, kWriteHook = 2, kReadWriteHook = 3 };

struct Register {
    std::uint32_t offset = 0;
    std::string_view name;
    std::uint32_t reset = 0;
    std::uint32_t writable = 0;
    RegAccess access = RegAccess::ReadWrite;
    std::uint8_t hooks = kNoHook;
    bool read_changes_state = false;
    // An array of `count` registers one word apart (name + index: EN0..EN4), or, with `aliases`,
    // `count` addresses of one register (the GPIO data aliases).
    std::uint16_t count = 1;
    bool aliases = false;

    constexpr Register hooked(std::uint8_t which) const {
        Register r = *this;
        r.hooks = which;
        return r;
    }
    // A read changes the model (a FIFO popped): the debugger's look must leave it alone.
    constexpr Register read_changes() const {
        Register r = *this;
        r.read_changes_state = true;
        return r;
    }
    constexpr Register array(std::uint16_t n) const {
        Register r = *this;
        r.count = n;
        return r;
    }
    constexpr Register aliased(std::uint16_t n) const {
        Register r = *this;
        r.count = n;
        r.aliases = true;
        return r;
    }
};

constexpr Register rw(std::uint32_t offset, std::string_view name, std::uint32_t reset,
                      std::uint32_t writable) {
    return Register{offset, name, reset, writable, RegAccess::ReadWrite};
}
constexpr Register ro(std::uint32_t offset, std::string_view name, std::uint32_t reset = 0) {
    return Register{offset, name, reset, 0, RegAccess::ReadOnly};
}
constexpr Register wo(std::uint32_t offset, std::string_view name, std::uint32_t writable) {
    return Register{offset, name, 0, writable, RegAccess::WriteOnly};
}
constexpr Register w1c(std::uint32_t offset, std::string_view name, std::uint32_t reset,
                       std::uint32_t writable) {
    return Register{offset, name, reset, writable, RegAccess::WriteOneToClear};
}
// A register of the chip that the board does not model, declared so that an access names it.
constexpr Register unmodelled(std::uint32_t offset, std::string_view name) {
    return Register{offset, name, 0, 0, RegAccess::Unmodelled};
}

namespace registers {
inline constexpr std::uint32_t kPageWords = 0x400;  // a module's 4 KB page
inline constexpr std::size_t kMaxSlots = 255;
inline constexpr std::uint8_t kNoSlot = 0xFF;

// What an access to a slot does, worked out once from the declaration.
enum class ReadKind : std::uint8_t { Stored, Zero, Hook, Unmodelled };
enum class WriteKind : std::uint8_t { Store, Ignore, ClearOnes, Hook, Unmodelled };
}  // namespace registers

// A model's declarations and the look-up tables the accesses use: offset to slot, slot to what a
// read and a write do. Built at compile time.
template <std::size_t N>
struct RegisterTable {
    std::array<Register, N> regs{};
    std::size_t slot_count = 0;
    std::array<std::uint8_t, registers::kPageWords> slot_of_word{};
    std::array<std::uint8_t, registers::kMaxSlots> decl_of_slot{};
    std::array<std::uint8_t, registers::kMaxSlots> index_in_decl{};
    std::array<registers::ReadKind, registers::kMaxSlots> read_kind{};
    std::array<registers::WriteKind, registers::kMaxSlots> write_kind{};

    consteval explicit RegisterTable(const std::array<Register, N>& declared) : regs(declared) {
        using namespace registers;
        slot_of_word.fill(kNoSlot);
        for (std::size_t d = 0; d < N; ++d) {
            const Register& r = regs[d];
            const std::size_t slots = r.aliases ? 1 : r.count;
            for (std::uint32_t i = 0; i < r.count; ++i) {
                const std::uint32_t word = r.offset / 4 + i;
                if (r.offset % 4 != 0 || word >= kPageWords || slot_of_word[word] != kNoSlot) {
                    throw "register declared off its word, outside the page, or twice";
                }
                slot_of_word[word] = static_cast<std::uint8_t>(slot_count + (r.aliases ? 0 : i));
            }
            for (std::size_t i = 0; i < slots; ++i) {
                if (slot_count >= kMaxSlots) {
                    throw "too many registers for one model";
                }
                decl_of_slot[slot_count] = static_cast<std::uint8_t>(d);
                index_in_decl[slot_count] = static_cast<std::uint8_t>(i);
                read_kind[slot_count] = read_kind_of(r);
                write_kind[slot_count] = write_kind_of(r);
                ++slot_count;
            }
        }
    }

    static consteval registers::ReadKind read_kind_of(const Register& r) {
        using registers::ReadKind;
        if (r.access == RegAccess::Unmodelled) {
            return ReadKind::Unmodelled;
        }
        if ((r.hooks & kReadHook) != 0) {
            return ReadKind::Hook;
        }
        return r.access == RegAccess::WriteOnly ? ReadKind::Zero : ReadKind::Stored;
    }
    static consteval registers::WriteKind write_kind_of(const Register& r) {
        using registers::WriteKind;
        if (r.access == RegAccess::Unmodelled) {
            return WriteKind::Unmodelled;
        }
        if ((r.hooks & kWriteHook) != 0) {
            return WriteKind::Hook;
        }
        if (r.access == RegAccess::ReadOnly) {
            return WriteKind::Ignore;
        }
        return r.access == RegAccess::WriteOneToClear ? WriteKind::ClearOnes : WriteKind::Store;
    }

    // The slot at `offset`, or kNoSlot where nothing is declared.
    constexpr std::uint8_t slot(std::uint32_t offset) const {
        return offset < registers::kPageWords * 4 ? slot_of_word[offset / 4] : registers::kNoSlot;
    }
    // The slot of a register the model names in its code: a compile-time error when undeclared.
    consteval std::uint8_t at(std::uint32_t offset) const {
        const std::uint8_t found = slot(offset);
        if (found == registers::kNoSlot) {
            throw "no register declared at this offset";
        }
        return found;
    }
    constexpr const Register& declaration(std::uint8_t slot_index) const {
        return regs[decl_of_slot[slot_index]];
    }
    // The data sheet's name of the register at `offset` ("" when none is declared).
    std::string name(std::uint32_t offset) const {
        const std::uint8_t s = slot(offset);
        if (s == registers::kNoSlot) {
            return {};
        }
        const Register& r = declaration(s);
        if (r.count == 1 || r.aliases) {
            return std::string(r.name);
        }
        return std::string(r.name) + std::to_string(index_in_decl[s]);
    }
    // Whether a read of `offset` changes anything: a declared side effect, or the count of a read
    // of a register the board does not model.
    constexpr bool any_hook(std::uint8_t which) const {
        return std::any_of(regs.begin(), regs.end(), [which](const Register& r) {
            return r.access != RegAccess::Unmodelled && (r.hooks & which) != 0;
        });
    }
    constexpr bool read_has_effect(std::uint32_t offset) const {
        const std::uint8_t s = slot(offset);
        return s == registers::kNoSlot || read_kind[s] == registers::ReadKind::Unmodelled ||
               declaration(s).read_changes_state;
    }
};

template <std::size_t N>
consteval RegisterTable<N> declare_registers(const Register (&declared)[N]) {
    std::array<Register, N> regs{};
    for (std::size_t i = 0; i < N; ++i) {
        regs[i] = declared[i];
    }
    return RegisterTable<N>(regs);
}

// A register model built on a declaration table. `Model` answers the hooked registers with
//   std::uint32_t read_hook(std::uint8_t slot, std::uint32_t offset);
//   void write_hook(std::uint8_t slot, std::uint32_t offset, std::uint32_t value);
// (only those its table asks for) and makes this base a friend.
template <class Model, const auto& Table>
class RegisterModel : public Peripheral {
  public:
    using Values = std::array<std::uint32_t, Table.slot_count>;

    std::uint32_t read(std::uint32_t offset) override { return read_register(offset); }
    void write(std::uint32_t offset, std::uint32_t value) override {
        write_register(offset, value);
    }
    bool read_has_side_effects(std::uint32_t offset) const override {
        return Table.read_has_effect(offset);
    }
    std::string register_name(std::uint32_t offset) const override { return Table.name(offset); }

    // The whole register state, one word per slot in declaration order.
    const Values& register_values() const { return values_; }
    // Saves or restores that state (sim/core/state_archive.hpp): the count of slots first, so that
    // a state of a model declared otherwise is refused.
    void visit_registers(StateArchive& archive) {
        archive.expect(static_cast<std::uint32_t>(Table.slot_count));
        archive.value(values_);
    }

  protected:
    RegisterModel() { reset_registers(); }

    static consteval std::uint8_t slot(std::uint32_t offset) { return Table.at(offset); }
    std::uint32_t& reg(std::uint8_t slot_index) { return values_[slot_index]; }
    std::uint32_t reg(std::uint8_t slot_index) const { return values_[slot_index]; }
    // Stores `value` into a register within its writable bits, as a plain write would.
    void store(std::uint8_t slot_index, std::uint32_t value) {
        const std::uint32_t writable = Table.declaration(slot_index).writable;
        values_[slot_index] = (values_[slot_index] & ~writable) | (value & writable);
    }
    void reset_registers() {
        for (std::size_t s = 0; s < Table.slot_count; ++s) {
            values_[s] = Table.declaration(static_cast<std::uint8_t>(s)).reset;
        }
    }

    std::uint32_t read_register(std::uint32_t offset) {
        using registers::ReadKind;
        const std::uint8_t s = Table.slot(offset);
        if (s == registers::kNoSlot) {
            report_unmodelled(offset, false);
            return 0;
        }
        switch (Table.read_kind[s]) {
            case ReadKind::Stored:
                return values_[s];
            case ReadKind::Zero:
                return 0;
            case ReadKind::Hook:
                if constexpr (Table.any_hook(kReadHook)) {
                    return static_cast<Model*>(this)->read_hook(s, offset);
                }
                break;
            case ReadKind::Unmodelled:
                break;
        }
        report_unmodelled(offset, false);
        return 0;
    }

    void write_register(std::uint32_t offset, std::uint32_t value) {
        using registers::WriteKind;
        const std::uint8_t s = Table.slot(offset);
        if (s == registers::kNoSlot) {
            report_unmodelled(offset, true);
            return;
        }
        switch (Table.write_kind[s]) {
            case WriteKind::Store:
                store(s, value);
                return;
            case WriteKind::Ignore:
                return;
            case WriteKind::ClearOnes:
                values_[s] &= ~(value & Table.declaration(s).writable);
                return;
            case WriteKind::Hook:
                if constexpr (Table.any_hook(kWriteHook)) {
                    static_cast<Model*>(this)->write_hook(s, offset, value);
                    return;
                }
                break;
            case WriteKind::Unmodelled:
                break;
        }
        report_unmodelled(offset, true);
    }

  private:
    Values values_{};
};

}  // namespace sim
