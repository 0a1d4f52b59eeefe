// The processor's part of a saved state: read whole into ProcessorState first, so that a state
// that does not read back changes nothing, then put into the engine and the emulator.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "sim/core/state_archive.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/lib/emulator/memory_map.hpp"

namespace emulator {

namespace {

// The 32-bit registers in the order they are kept. CONTROL first: it chooses which stack pointer
// SP is, so MSP, PSP and then SP follow it on the way back.
constexpr std::array<int, 23> kWordRegisters = {
    UC_ARM_REG_CONTROL,   UC_ARM_REG_MSP,     UC_ARM_REG_PSP,   UC_ARM_REG_R0,   UC_ARM_REG_R1,
    UC_ARM_REG_R2,        UC_ARM_REG_R3,      UC_ARM_REG_R4,    UC_ARM_REG_R5,   UC_ARM_REG_R6,
    UC_ARM_REG_R7,        UC_ARM_REG_R8,      UC_ARM_REG_R9,    UC_ARM_REG_R10,  UC_ARM_REG_R11,
    UC_ARM_REG_R12,       UC_ARM_REG_SP,      UC_ARM_REG_LR,    UC_ARM_REG_XPSR, UC_ARM_REG_PRIMASK,
    UC_ARM_REG_FAULTMASK, UC_ARM_REG_BASEPRI, UC_ARM_REG_FPSCR,
};
constexpr unsigned kDoubleRegisters = 16;  // D0..D15, the Cortex-M4F's floating-point registers

}  // namespace

struct Emulator::ProcessorState {
    std::array<std::uint32_t, kWordRegisters.size()> words{};
    std::array<std::uint64_t, kDoubleRegisters> doubles{};
    std::vector<std::uint8_t> sram = std::vector<std::uint8_t>(memory::kSramSize);
    std::uint32_t pc = 0;
    std::uint32_t current_pc = 0;
    std::uint64_t instructions = 0;
    std::uint64_t fast_forwarded = 0;
    std::uint32_t exc_return = 0;
    std::vector<std::uint32_t> active;
    bool call_active = false;
    bool entering = false;
    bool finish_entered = false;
    std::uint32_t stack_top = 0;
    std::uint32_t stack_limit = 0;
    std::optional<CycleModel::State> pipeline;  // with the cycle model on

    void visit_state(sim::StateArchive& archive) {
        archive.values(words, doubles);
        archive.bytes(sram);
        archive.values(pc, current_pc, instructions, fast_forwarded, exc_return, active,
                       call_active, entering, finish_entered, stack_top, stack_limit, pipeline);
    }
};

std::vector<std::uint8_t> Emulator::save_state() {
    ProcessorState s;
    for (std::size_t i = 0; i < kWordRegisters.size(); ++i) {
        s.words[i] = cpu_->reg(kWordRegisters[i]);
    }
    for (unsigned i = 0; i < kDoubleRegisters; ++i) {
        s.doubles[i] = cpu_->reg64(UC_ARM_REG_D0 + static_cast<int>(i));
    }
    cpu_->read(memory::kSramBase, s.sram);
    s.pc = pc_;
    s.current_pc = current_pc_;
    s.instructions = instructions_;
    s.fast_forwarded = fast_forwarded_;
    s.exc_return = exc_return_;
    for (const ActiveException& a : active_) {
        s.active.push_back(a.position);
    }
    s.call_active = call_active_;
    s.entering = entering_;
    s.finish_entered = finish_entered_;
    s.stack_top = stack_top_;
    s.stack_limit = stack_limit_;
    if (cycle_model_) {
        s.pipeline = cycle_model_->state();
    }

    std::vector<std::uint8_t> out;
    auto archive = sim::StateArchive::writer(out);
    s.visit_state(archive);
    return out;
}

bool Emulator::load_state(std::span<const std::uint8_t> state) {
    ProcessorState s;
    auto archive = sim::StateArchive::reader(state);
    s.visit_state(archive);
    if (!archive.ok() || archive.remaining() != 0 || s.stack_top != stack_top_ ||
        s.stack_limit != stack_limit_ || s.active.size() > sim::Nvic::kInputs) {
        return false;
    }

    for (std::size_t i = 0; i < kWordRegisters.size(); ++i) {
        cpu_->set_reg(kWordRegisters[i], s.words[i]);
    }
    for (unsigned i = 0; i < kDoubleRegisters; ++i) {
        cpu_->set_reg64(UC_ARM_REG_D0 + static_cast<int>(i), s.doubles[i]);
    }
    cpu_->write(memory::kSramBase, s.sram);
    pc_ = s.pc;
    current_pc_ = s.current_pc;
    instructions_ = s.instructions;
    fast_forwarded_ = s.fast_forwarded;
    exc_return_ = s.exc_return;
    active_.clear();
    std::transform(s.active.begin(), s.active.end(), std::back_inserter(active_),
                   [](std::uint32_t position) { return ActiveException{position}; });
    call_active_ = s.call_active;
    entering_ = s.entering;
    finish_entered_ = s.finish_entered;
    fault_.reset();
    invalid_.reset();
    watch_hit_.reset();
    interrupts_changed_ = true;
    // A state saved with the other cycle setting resumes with this run's.
    if (cycle_model_ && s.pipeline) {
        cycle_model_->restore(*s.pipeline);
    } else if (cycle_model_) {
        cycle_model_->discontinuity();
    }
    return true;
}

}  // namespace emulator
