// The Cortex-M4's cycles per instruction for the emulator's clock: each instruction costs what the
// processor's published timing gives its class (instruction_class.hpp), with the parts that depend
// on the run settled as it executes:
// - a taken branch (any instruction after which the flow does not go on at the next address, with
//   no exception in between) adds the pipeline refill P = kPipelineRefill before its target;
// - a single load or store right after another single load or store costs one cycle less (their
//   address and data phases overlap);
// - UDIV and SDIV cost 2 to 12 cycles by their operands' widths (divide_cycles);
// - a register access through the peripheral bridge adds kApbWaitCycles before the next
//   instruction.
// A class is worked out the first time its address executes and kept per halfword of flash; what
// cost() does at each instruction is a table look-up and a few compares.
//
// docs/emulator.md, "Cycle model", gives the table, its sources and what is assumed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/core/state_archive.hpp"
#include "tools/lib/emulator/instruction_class.hpp"
#include "tools/lib/emulator/memory_map.hpp"
#include "tools/lib/emulator/unicorn_cpu.hpp"

namespace emulator {

class CycleModel {
  public:
    // P: the refill after a taken branch (the manual gives 1 to 3 by the target's alignment and
    // width and whether the processor speculated it; 1 is the figure the chip's two-instruction
    // counting loop, `subs` and `bne`, shows at three cycles a count).
    static constexpr std::uint32_t kPipelineRefill = 1;
    // The wait of a register access through the AHB-to-APB bridge: an APB transfer takes a setup
    // and an access cycle, one more than the processor's own data phase.
    static constexpr std::uint32_t kApbWaitCycles = 1;

    // The model over `cpu`'s flash (read when an address first executes), or nullptr with the
    // reason in `error`.
    static std::unique_ptr<CycleModel> create(const UnicornCpu& cpu, std::string& error);

    // The cycles the instruction at `pc` costs if it executes now, the waits that the one before
    // left included. Reads the operand registers of a divide only. Changes nothing the next call
    // depends on, so an instruction that is held back (an interrupt, a stop) is asked again.
    std::uint32_t cost(std::uint32_t pc) {
        std::uint32_t cycles = pending_;
        if (pc != next_pc_ && follows_) {
            cycles += kPipelineRefill;
        }
        const std::uint32_t half = pc / 2;
        if (half >= kHalfwords) {
            return cycles + 1;  // not flash: the run faults there
        }
        InstructionCost& entry = table_[half];
        if (entry.kind == InstructionCost::Kind::Unknown) [[unlikely]] {
            entry = classify(pc);
        }
        switch (entry.kind) {
            case InstructionCost::Kind::LoadStoreSingle:
                return cycles + entry.cycles - (after_single_ ? 1 : 0);
            case InstructionCost::Kind::DivideUnsigned:
            case InstructionCost::Kind::DivideSigned:
                return cycles + divide_cycles(register_value(entry.dividend()),
                                              register_value(entry.divisor()),
                                              entry.kind == InstructionCost::Kind::DivideSigned);
            default:
                return cycles + entry.cycles;
        }
    }

    // The instruction at `pc`, whose cost() was asked, executes: it becomes the neighbour of the
    // next.
    void executed(std::uint32_t pc) {
        const std::uint32_t half = pc / 2;
        const InstructionCost entry = half < kHalfwords ? table_[half] : InstructionCost{};
        next_pc_ = pc + entry.size;
        follows_ = true;
        after_single_ = entry.kind == InstructionCost::Kind::LoadStoreSingle;
        pending_ = 0;
    }

    // The instruction that just executed read or wrote the register at `address`.
    void register_accessed(std::uint32_t address) { pending_ += access_wait(address); }

    // The flow was moved from outside (reset, a call entered, an exception entry or return, a
    // debugger): the next instruction has no neighbour and no branch before it.
    void discontinuity() {
        follows_ = false;
        after_single_ = false;
    }

    // The cycles of `pass`, a run of instructions that starts and ends at the same address,
    // executed from the state now, when the pass leaves the model as it found it (so that every
    // further pass costs the same); none otherwise (the pass entered from a neighbour or a register
    // access that the steady loop does not have). The model's state is left as it was.
    std::optional<std::uint32_t> steady_cycles(std::span<const std::uint32_t> pass) {
        const State before = state();
        std::uint32_t cycles = 0;
        for (const std::uint32_t pc : pass) {
            cycles += cost(pc);
            executed(pc);
        }
        const bool steady = state() == before;
        restore(before);
        return steady ? std::optional(cycles) : std::nullopt;
    }

    // UDIV and SDIV: 2 cycles with a zero operand, 3 when the dividend is narrower than the divisor
    // (the quotient is 0), else 3 and one more per three quotient bits (the dividend's significant
    // bits less the divisor's, plus one), at most 12. Signed operands count by their magnitude.
    static std::uint32_t divide_cycles(std::uint32_t dividend, std::uint32_t divisor,
                                       bool is_signed);
    // The wait a register access at `address` adds (kApbWaitCycles on the peripheral bridge, none
    // on the GPIO ports' AHB aperture or the processor's private bus).
    static std::uint32_t access_wait(std::uint32_t address);

    // What the next instruction's cost depends on from the ones before (a saved state's part).
    struct State {
        std::uint32_t next_pc = 0;
        bool follows = false;
        bool after_single = false;
        std::uint32_t pending = 0;
        bool operator==(const State&) const = default;
        void visit_state(sim::StateArchive& archive) {
            archive.values(next_pc, follows, after_single, pending);
        }
    };
    State state() const { return {next_pc_, follows_, after_single_, pending_}; }
    void restore(const State& s) {
        next_pc_ = s.next_pc;
        follows_ = s.follows;
        after_single_ = s.after_single;
        pending_ = s.pending;
    }

  private:
    CycleModel(const UnicornCpu& cpu, std::unique_ptr<InstructionClassifier> classifier);
    static constexpr std::uint32_t kHalfwords = memory::kFlashSize / 2;
    InstructionCost classify(std::uint32_t pc) const;
    std::uint32_t register_value(unsigned number) const;

    const UnicornCpu& cpu_;
    std::unique_ptr<InstructionClassifier> classifier_;
    std::vector<InstructionCost> table_;  // per halfword of flash
    std::uint32_t next_pc_ = 0;           // where the flow goes on without a branch
    bool follows_ = false;                // the last instruction executed is the one before
    bool after_single_ = false;           // ... and it was a single load or store
    std::uint32_t pending_ = 0;           // waits the last instruction left for the next
};

}  // namespace emulator
