#include "tools/opterm-budget/call_timer.hpp"

#include <utility>

namespace opterm_budget {

CallTimer::CallTimer(emulator::Emulator& emulator, const sim::Clock& clock,
                     const std::vector<std::string>& functions,
                     std::optional<std::string> loop_head, std::string loop_name)
    : emulator_(emulator), clock_(clock), loop_name_(std::move(loop_name)) {
    for (const std::string& name : functions) {
        if (const auto address = emulator_.symbols().address_of(name)) {
            entries_[*address & ~1u] = name;
        }
    }
    if (loop_head) {
        if (const auto address = emulator_.symbols().address_of(*loop_head)) {
            loop_head_ = *address & ~1u;
        }
    }
    for (const auto& [address, name] : entries_) {
        emulator_.add_breakpoint(address);
    }
    if (loop_head_) {
        emulator_.add_breakpoint(*loop_head_);
    }
    emulator_.set_debug_handler([this](emulator::RunEnd end) {
        return end == emulator::RunEnd::DebugStop &&
               emulator_.debug_stop().kind == emulator::DebugStop::Kind::Breakpoint &&
               stopped_at(emulator_.debug_stop().pc);
    });
}

CallTimer::~CallTimer() {
    emulator_.set_debug_handler({});
    emulator_.clear_debug_points();
}

std::vector<TimedOperation> CallTimer::timed() const {
    std::vector<TimedOperation> timed = completed_;
    if (loop_pass_) {
        timed.push_back({loop_name_, *loop_pass_});
    }
    return timed;
}

// True lets the run go on; every breakpoint here is one of the timer's own.
bool CallTimer::stopped_at(std::uint32_t pc) {
    bool known = false;
    if (const auto open = open_.find(pc); open != open_.end()) {
        const std::uint64_t cycles = clock_.now() - open->second.start;
        bool first = true;
        for (const TimedOperation& done : completed_) {
            first = first && done.name != open->second.name;
        }
        if (first) {
            completed_.push_back({open->second.name, cycles});
        }
        open_.erase(open);
        if (!entries_.contains(pc) && pc != loop_head_) {
            emulator_.remove_breakpoint(pc);
        }
        known = true;
    }
    if (pc == loop_head_) {
        if (!loop_start_) {
            loop_start_ = clock_.now();
        } else if (!loop_pass_) {
            loop_pass_ = clock_.now() - *loop_start_;
        }
        known = true;
    }
    if (const auto entry = entries_.find(pc); entry != entries_.end()) {
        entered(entry->second, pc);
        known = true;
    }
    return known;
}

void CallTimer::entered(const std::string& name, std::uint32_t /*pc*/) {
    const std::uint32_t back = emulator_.cpu().reg(UC_ARM_REG_LR) & ~1u;
    if (open_.contains(back)) {
        return;  // a call within a timed call that returns to the same place: the outer one counts
    }
    for (const auto& [address, open] : open_) {
        if (open.name == name) {
            return;  // a recursive call: the outermost one counts
        }
    }
    open_[back] = {name, clock_.now()};
    emulator_.add_breakpoint(back);
}

}  // namespace opterm_budget
