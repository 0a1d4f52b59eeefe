// Virtual time of the simulated board, counted in processor cycles at 16 MHz. Every register
// access, busy wait and counting loop of the firmware advances it by a calibrated cost; timed
// behaviour of the models (timers, clock chip, flash busy times) follows it, so a run is
// deterministic.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/core/state_archive.hpp"

namespace sim {

// A model whose timed events are part of the board's state: each event it schedules is a number
// of its own (which of its events, and a generation or the like), so that a saved state can hold
// it as data and a restored one hand it back to the model.
class ClockEventOwner {
  public:
    virtual void clock_event(std::uint64_t what) = 0;

  protected:
    ~ClockEventOwner() = default;
};

class Clock {
  public:
    static constexpr std::uint64_t kHz = 16'000'000;

    static constexpr std::uint64_t cycles_from_seconds(double seconds) {
        return static_cast<std::uint64_t>(seconds * static_cast<double>(kHz));
    }
    static constexpr double seconds(std::uint64_t cycles) {
        return static_cast<double>(cycles) / static_cast<double>(kHz);
    }
    // 62.5 ns per cycle; rounded down to whole nanoseconds.
    static constexpr std::uint64_t nanoseconds(std::uint64_t cycles) { return cycles * 125 / 2; }

    std::uint64_t now() const { return now_; }
    // Cycle of the earliest scheduled event (UINT64_MAX when none), so that a long wait can stop
    // where something happens.
    std::uint64_t next_due() const { return next_due_; }

    // Moves time forward, firing every scheduled event that falls due on the way, in time order.
    void advance(std::uint64_t cycles) {
        const std::uint64_t until = now_ + cycles;
        if (until < next_due_) {
            now_ = until;
            return;
        }
        run_due_events(until);
    }

    using Event = std::function<void()>;
    // Calls `event` once virtual time reaches `cycle` (at once on the next advance if already
    // past).
    void schedule_at(std::uint64_t cycle, Event event);

    // The board's own timed events: `owner` is told `what` at `cycle`. Owners are numbered in the
    // order they adopt the clock (at construction, the same order in every run), which is how a
    // saved event names its owner. Events scheduled with a plain function belong to whoever
    // watches the run (progress, pacing, a trace window, faults armed by the run's options) and
    // are not part of the state.
    void adopt(ClockEventOwner& owner) { owners_.push_back(&owner); }
    void schedule_at(std::uint64_t cycle, ClockEventOwner& owner, std::uint64_t what);

    // Saves or restores the time and the owned events; restoring drops the owned events pending
    // now and keeps the watchers' ones. False when a saved event names no owner of this clock.
    bool visit_state(StateArchive& archive);

  private:
    struct Scheduled {
        std::uint64_t cycle;
        std::uint64_t order;
        Event event;
        std::uint32_t owner = kNoOwner;  // index in owners_, for an owned event
        std::uint64_t what = 0;
    };
    static constexpr std::uint32_t kNoOwner = UINT32_MAX;
    void refresh_next_due();
    std::vector<ClockEventOwner*> owners_;
    void run_due_events(std::uint64_t until);

    std::uint64_t now_ = 0;
    std::uint64_t next_due_ = UINT64_MAX;
    std::uint64_t order_ = 0;
    std::vector<Scheduled> events_;
};

}  // namespace sim
