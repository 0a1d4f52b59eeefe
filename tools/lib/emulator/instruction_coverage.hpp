// What the image executed, instruction by instruction, for coverage reports: per halfword of flash
// how many times the instruction starting there executed, and how many times it was left to the
// next instruction in memory (fell through) or elsewhere (jumped), which for a conditional branch
// are its not-taken and taken counts. The emulator feeds it from its instruction hook while
// coverage is on (Emulator::set_coverage); passes of a busy wait jumped over count as executed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace emulator {

// Bytes of the Thumb instruction whose first halfword is `first`: 4 for the 32-bit encodings
// (first five bits 0b11101, 0b11110 or 0b11111), else 2.
constexpr std::uint32_t thumb_instruction_size(std::uint16_t first) {
    return (first >> 11) >= 0x1D ? 4 : 2;
}

class InstructionCoverage {
  public:
    explicit InstructionCoverage(std::size_t halfwords)
        : executed_(halfwords), fell_(halfwords), jumped_(halfwords) {}

    // The processor is at `pc`, about to execute it or stopped before it: the instruction executed
    // last, if any, is counted as left to `pc`. An instruction not followed by another (the run
    // stopped, an exception was entered in its place) is left nowhere.
    void arrive(std::uint32_t pc) {
        if (previous_ != kNone) {
            std::vector<std::uint64_t>& leaving = pc == previous_next_ ? fell_ : jumped_;
            ++leaving[previous_ / 2];
            previous_ = kNone;
        }
    }

    // The instruction at `pc`, `size` bytes long, executed.
    void executed(std::uint32_t pc, std::uint32_t size) {
        if (pc / 2 < executed_.size()) {
            ++executed_[pc / 2];
            previous_ = pc;
            previous_next_ = pc + size;
        }
    }

    // `passes` passes through the instructions `pass` (each of the given size), each pass going
    // from one to the next and from the last back to the first, executed without the hook.
    void executed_passes(std::span<const std::uint32_t> pass, std::span<const std::uint32_t> sizes,
                         std::uint64_t passes);

    // Counts at the instruction starting at `address` (0 for an address outside flash).
    std::uint64_t executed_at(std::uint32_t address) const { return at(executed_, address); }
    std::uint64_t fell_through_at(std::uint32_t address) const { return at(fell_, address); }
    std::uint64_t jumped_at(std::uint32_t address) const { return at(jumped_, address); }

  private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static std::uint64_t at(const std::vector<std::uint64_t>& counts, std::uint32_t address) {
        return address / 2 < counts.size() ? counts[address / 2] : 0;
    }

    std::vector<std::uint64_t> executed_;
    std::vector<std::uint64_t> fell_;
    std::vector<std::uint64_t> jumped_;
    std::uint32_t previous_ = kNone;
    std::uint32_t previous_next_ = 0;
};

}  // namespace emulator
