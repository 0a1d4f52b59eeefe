// A log of what a model saw, kept for tests and tools to look at: the most recent entries only, so
// that a run of hours holds no more than a run of seconds. When it reaches its capacity it drops
// its older half at once (amortised constant time per entry); entries() then holds between half
// the capacity and the capacity, oldest first, and dropped() counts what went.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sim {

template <typename Entry>
class RecentLog {
  public:
    explicit RecentLog(std::size_t capacity) : capacity_(capacity < 2 ? 2 : capacity) {}

    void push(Entry entry) {
        if (entries_.size() == capacity_) {
            const auto half = static_cast<std::ptrdiff_t>(capacity_ / 2);
            entries_.erase(entries_.begin(), entries_.begin() + half);
            dropped_ += static_cast<std::uint64_t>(half);
        }
        entries_.push_back(std::move(entry));
    }
    void clear() {
        dropped_ += entries_.size();
        entries_.clear();
    }
    const std::vector<Entry>& entries() const { return entries_; }
    std::uint64_t dropped() const { return dropped_; }
    std::size_t capacity() const { return capacity_; }

  private:
    std::size_t capacity_;
    std::vector<Entry> entries_;
    std::uint64_t dropped_ = 0;
};

}  // namespace sim
