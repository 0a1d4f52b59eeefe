// Busy waits the emulator can jump over: loops that only count, touch no register of the board and
// pass through the same instructions every time round, so that the state after n passes follows
// from the state before by arithmetic. Two shapes are recognised, by their exact encodings:
//
// - a count-down, `subs rN, #1` followed by `bne` back to it (SysCtlDelay: three cycles a count);
// - a halfword count-up in RAM (the display's pacing loops: a volatile counter incremented up to a
//   limit held in a register):
//       head: ldrh rT, [rB, #k] ; uxth rT, rT ; cmp rT, rL ; bls body ; (exit) ...
//       body: ldrh rT, [rB, #k] ; adds rT, #1 ; uxth rT, rT ; strh rT, [rB, #k] ; b head
//
// A pass is the run of instructions from the loop's head back to it. What a pass costs in cycles is
// the cycle model's business (CycleModel::steady_cycles); what it leaves in the registers, flags
// and memory is this file's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "tools/lib/emulator/unicorn_cpu.hpp"

namespace emulator {

class BusyWait {
  public:
    // The wait whose head is the instruction at `head`, or none when the code there is no wait of a
    // recognised shape.
    static std::optional<BusyWait> recognise(const UnicornCpu& cpu, std::uint32_t head);

    // The instructions of one pass, the head first, in the order they execute.
    std::span<const std::uint32_t> pass() const { return std::span(pass_.data(), pass_length_); }

    // How many passes, from the processor's state at the head now, end back at the head; 0 when
    // that cannot be told (a count-up whose limit lets the counter wrap, a counter outside RAM).
    std::uint64_t passes_left(const UnicornCpu& cpu) const;

    // Leaves the registers, the flags and the counter in RAM as `passes` passes from the head leave
    // them (at most passes_left()).
    void skip(UnicornCpu& cpu, std::uint64_t passes) const;

    // The RAM counter's address for the state now (none for a count-down).
    std::optional<std::uint32_t> counter_address(const UnicornCpu& cpu) const;

  private:
    enum class Shape : std::uint8_t { CountDown, CountUpHalfword };
    static constexpr std::size_t kLongestPass = 9;

    Shape shape_ = Shape::CountDown;
    unsigned counter_ = 0;  // rN, or rT
    unsigned base_ = 0;     // rB
    unsigned limit_ = 0;    // rL
    std::uint32_t offset_ = 0;
    std::array<std::uint32_t, kLongestPass> pass_{};
    std::size_t pass_length_ = 0;
};

}  // namespace emulator
