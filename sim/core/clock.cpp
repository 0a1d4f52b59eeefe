#include "sim/core/clock.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace sim {

void Clock::schedule_at(std::uint64_t cycle, Event event) {
    events_.push_back(Scheduled{cycle, order_++, std::move(event)});
    next_due_ = std::min(next_due_, cycle);
}

void Clock::schedule_at(std::uint64_t cycle, ClockEventOwner& owner, std::uint64_t what) {
    std::uint32_t index = 0;
    while (index < owners_.size() && owners_[index] != &owner) {
        ++index;
    }
    if (index == owners_.size()) {
        adopt(owner);
    }
    events_.push_back(Scheduled{cycle, order_++, nullptr, index, what});
    next_due_ = std::min(next_due_, cycle);
}

bool Clock::visit_state(StateArchive& archive) {
    archive.values(now_, order_);
    std::vector<Scheduled> owned;
    std::copy_if(events_.begin(), events_.end(), std::back_inserter(owned),
                 [](const Scheduled& e) { return e.owner != kNoOwner; });
    auto count = static_cast<std::uint32_t>(owned.size());
    archive.value(count);
    if (archive.loading()) {
        if (!archive.ok() || count > archive.remaining()) {
            return false;
        }
        owned.assign(count, Scheduled{0, 0, nullptr});
    }
    for (Scheduled& e : owned) {
        archive.values(e.cycle, e.order, e.owner, e.what);
        if (archive.loading() && (!archive.ok() || e.owner >= owners_.size())) {
            return false;
        }
    }
    if (archive.loading()) {
        std::erase_if(events_, [](const Scheduled& e) { return e.owner != kNoOwner; });
        events_.insert(events_.end(), owned.begin(), owned.end());
        refresh_next_due();
    }
    return archive.ok();
}

void Clock::refresh_next_due() {
    next_due_ = UINT64_MAX;
    for (const auto& e : events_) {
        next_due_ = std::min(next_due_, e.cycle);
    }
}

void Clock::run_due_events(std::uint64_t until) {
    for (;;) {
        auto earliest =
            std::min_element(events_.begin(), events_.end(), [](const auto& a, const auto& b) {
                return a.cycle != b.cycle ? a.cycle < b.cycle : a.order < b.order;
            });
        if (earliest == events_.end() || earliest->cycle > until) {
            break;
        }
        now_ = std::max(now_, earliest->cycle);
        Event event = std::move(earliest->event);
        const std::uint32_t owner = earliest->owner;
        const std::uint64_t what = earliest->what;
        events_.erase(earliest);
        // Either may schedule further events.
        if (owner != kNoOwner) {
            owners_[owner]->clock_event(what);
        } else {
            event();
        }
    }
    now_ = std::max(now_, until);
    refresh_next_due();
}

}  // namespace sim
