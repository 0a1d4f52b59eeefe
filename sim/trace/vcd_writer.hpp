// Writes the board's wires (sim/trace/trace_wires.hpp) as a Value Change Dump that waveform viewers
// and logic-analyser software open: one 1-bit wire per pin, grouped in one scope per bus, time in
// nanoseconds of virtual time.
//
// The dump is written while the run goes, through a 64 KB buffer: edges that the models put ahead
// of the current time (the bits of a transfer under way) wait in a queue as long as that transfer,
// so memory stays bounded however long the run. Edges at one time are written together, only the
// net change of each wire. A window [from, to] limits what is written: the dump starts at `from`
// with every wire's level there, and leaves out what comes after `to`. Every dump ends with a time
// stamp at the end of the run, at least 1 us after its last level change, or at `to` when that
// comes first.
//
// The writer must outlive the models it listens to (sim::BoardTrace disconnects them). After
// close() it ignores every further edge.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "sim/core/clock.hpp"
#include "sim/trace/trace_wires.hpp"

namespace sim {

struct TraceWindow {
    std::uint64_t from_ns = 0;         // the dump starts here (or when it is opened, if later)
    std::uint64_t to_ns = UINT64_MAX;  // and leaves out what comes after this
};

class VcdWriter final : public WireSink {
  public:
    // Opens `path` (creating missing parent folders) and writes the declarations of `wires`.
    // Returns nullptr with a message in `error` (if given) when the file cannot be created.
    static std::unique_ptr<VcdWriter> open(const std::string& path, const Clock& clock,
                                           WireSet wires, TraceWindow window, std::string* error);

    ~VcdWriter() override;
    VcdWriter(const VcdWriter&) = delete;
    VcdWriter& operator=(const VcdWriter&) = delete;

    void edge(Wire wire, bool level, std::uint64_t ns) override;
    void hold(Wire wire, std::uint64_t ns) override;
    void release(Wire wire) override;

    // Writes what is still queued (transfers under way are written to their end) and closes the
    // file. Returns false with a message in `error` (if given) when any write failed; later calls
    // return the same result.
    bool close(std::string* error = nullptr);

    // The dump's first and last time stamps (the last is final once closed); equal before the
    // dump has started.
    std::uint64_t first_stamp_ns() const { return window_.from_ns; }
    std::uint64_t last_stamp_ns() const { return started_ ? last_stamp_ : window_.from_ns; }

    // Value changes written so far (one per wire and time), for reports.
    std::uint64_t changes_written() const { return changes_written_; }
    WireSet wires() const { return wires_; }

  private:
    struct QueuedEdge {
        std::uint64_t ns;
        std::uint64_t order;
        Wire wire;
        bool level;
        bool operator>(const QueuedEdge& other) const {
            return ns != other.ns ? ns > other.ns : order > other.order;
        }
    };

    VcdWriter(std::FILE* file, std::string path, const Clock& clock, WireSet wires,
              TraceWindow window);

    void write_header();
    void drain(std::uint64_t limit_ns);
    void apply(Wire wire, bool level, std::uint64_t ns);
    void start_dump();
    void flush_time();
    std::uint64_t settled_ns() const;
    void append(const char* text, std::size_t length);
    void append(const std::string& text) { append(text.data(), text.size()); }
    void write_buffer();

    std::FILE* file_;
    std::string path_;
    const Clock& clock_;
    WireSet wires_;
    TraceWindow window_;
    std::string buffer_;
    bool open_ = true;
    bool failed_ = false;
    std::string failure_;

    std::priority_queue<QueuedEdge, std::vector<QueuedEdge>, std::greater<>> queue_;
    std::uint64_t order_ = 0;
    std::uint64_t holds_[kWireCount];
    std::uint64_t earliest_hold_ = UINT64_MAX;

    bool started_ = false;          // the $dumpvars at the window's start is written
    std::uint64_t time_ = 0;        // ns of the edges applied last
    WireSet levels_ = 0;            // every wire's level after them
    WireSet written_ = 0;           // the levels as the file states them
    std::uint64_t last_stamp_ = 0;  // the last time stamp written
    std::uint64_t changes_written_ = 0;
};

}  // namespace sim
