// Times functions of the image while it runs, from inside the run: a breakpoint on each timed
// function's entry notes the clock and sets one on the return address the caller left in LR; the
// return's breakpoint closes the call. The first completed call of each function is kept, and for
// a function named as a loop's head, the cycles from its first entry to its second (one pass of the
// loop it heads). Breakpoints cost the run nothing between them, so the timing rides along with
// runs made for other reasons (the stack's high-water marks).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/clock.hpp"
#include "tools/lib/emulator/emulator.hpp"

namespace opterm_budget {

struct TimedOperation {
    std::string name;
    std::uint64_t cycles = 0;
};

class CallTimer {
  public:
    // Times `functions` (by the names the call monitor uses) and, when given, the pass of the loop
    // whose head `loop_head` is, reported as `loop_name`. Takes over the emulator's debug hold
    // until destroyed. A function the image lacks is left out: its budget then goes unmeasured.
    CallTimer(emulator::Emulator& emulator, const sim::Clock& clock,
              const std::vector<std::string>& functions,
              std::optional<std::string> loop_head = std::nullopt, std::string loop_name = "");
    ~CallTimer();
    CallTimer(const CallTimer&) = delete;
    CallTimer& operator=(const CallTimer&) = delete;

    // The calls completed so far, in the order they completed, the loop's pass after them.
    std::vector<TimedOperation> timed() const;

  private:
    bool stopped_at(std::uint32_t pc);
    void entered(const std::string& name, std::uint32_t pc);

    emulator::Emulator& emulator_;
    const sim::Clock& clock_;
    std::map<std::uint32_t, std::string> entries_;  // entry address -> function
    std::optional<std::uint32_t> loop_head_;
    std::string loop_name_;
    struct Open {
        std::string name;
        std::uint64_t start;
    };
    std::map<std::uint32_t, Open> open_;  // return address -> the call it closes
    std::vector<TimedOperation> completed_;
    std::optional<std::uint64_t> loop_start_;
    std::optional<std::uint64_t> loop_pass_;
};

}  // namespace opterm_budget
