#include "sim/trace/vcd_writer.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace sim {

namespace {

constexpr std::size_t kVcdBufferLimit = 1 << 16;

// How long the dump's closing time stamp comes at least after its last level change.
constexpr std::uint64_t kClosingHoldNs = 1000;

// Each wire's identifier code is '!' + its position in sim::Wire.
constexpr char vcd_identifier(Wire wire) {
    return static_cast<char>('!' + static_cast<int>(wire));
}

}  // namespace

std::unique_ptr<VcdWriter> VcdWriter::open(const std::string& path, const Clock& clock,
                                           WireSet wires, TraceWindow window, std::string* error) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) {
            if (error != nullptr) {
                *error = "cannot create folder " + parent.string() + ": " + ec.message();
            }
            return nullptr;
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        if (error != nullptr) {
            *error = "cannot open " + path + " for writing: " + std::strerror(errno);
        }
        return nullptr;
    }
    std::unique_ptr<VcdWriter> writer(new VcdWriter(file, path, clock, wires, window));
    writer->write_header();
    if (error != nullptr) {
        error->clear();
    }
    return writer;
}

VcdWriter::VcdWriter(std::FILE* file, std::string path, const Clock& clock, WireSet wires,
                     TraceWindow window)
    : file_(file),
      path_(std::move(path)),
      clock_(clock),
      wires_(wires & kAllWires),
      window_(window) {
    buffer_.reserve(kVcdBufferLimit + 256);
    std::fill(std::begin(holds_), std::end(holds_), UINT64_MAX);
    // A window that starts before the trace is opened starts when it is opened.
    time_ = Clock::nanoseconds(clock_.now());
    window_.from_ns = std::max(window_.from_ns, time_);
}

VcdWriter::~VcdWriter() {
    close();
}

void VcdWriter::write_header() {
    append(
        "$date\n\tvirtual time from board power-up\n$end\n"
        "$version\n\topterm board trace\n$end\n"
        "$timescale 1ns $end\n");
    for (std::size_t g = 0; g < wire_groups().size(); ++g) {
        const WireGroup& group = wire_groups()[g];
        const WireSet shown = wires_declared_in(g, wires_);
        if (shown == 0) {
            continue;
        }
        append(std::string("$comment\n\t") + group.legend + "\n$end\n");
        append(std::string("$scope module ") + group.scope + " $end\n");
        for (int w = 0; w < kWireCount; ++w) {
            const auto wire = static_cast<Wire>(w);
            if ((shown & wire_bit(wire)) != 0) {
                append(std::string("$var wire 1 ") + vcd_identifier(wire) + ' ' +
                       wire_name(wire).signal + " $end\n");
            }
        }
        append("$upscope $end\n");
    }
    append("$enddefinitions $end\n");
}

// Edges at or before this time are final: models put no edge before the current time, nor
// before a time from which they hold a wire.
std::uint64_t VcdWriter::settled_ns() const {
    return std::min(Clock::nanoseconds(clock_.now()), earliest_hold_);
}

void VcdWriter::edge(Wire wire, bool level, std::uint64_t ns) {
    if (!open_ || (wires_ & wire_bit(wire)) == 0) {
        return;
    }
    const std::uint64_t settled = settled_ns();
    if (queue_.empty() && ns <= settled) {
        apply(wire, level, ns);
        return;
    }
    queue_.push(QueuedEdge{ns, order_++, wire, level});
    drain(settled);
}

void VcdWriter::hold(Wire wire, std::uint64_t ns) {
    holds_[static_cast<std::size_t>(wire)] = ns;
    earliest_hold_ = std::min(earliest_hold_, ns);
}

void VcdWriter::release(Wire wire) {
    holds_[static_cast<std::size_t>(wire)] = UINT64_MAX;
    earliest_hold_ = *std::min_element(std::begin(holds_), std::end(holds_));
    if (open_) {
        drain(settled_ns());
    }
}

void VcdWriter::drain(std::uint64_t limit_ns) {
    while (!queue_.empty() && queue_.top().ns <= limit_ns) {
        const QueuedEdge next = queue_.top();
        queue_.pop();
        apply(next.wire, next.level, next.ns);
    }
}

void VcdWriter::apply(Wire wire, bool level, std::uint64_t ns) {
    if (ns > window_.to_ns) {
        return;
    }
    // An edge from before the time already reached (a model's slip) counts at that time.
    ns = std::max(ns, time_);
    if (ns != time_) {
        flush_time();
        time_ = ns;
    }
    if (!started_ && ns > window_.from_ns) {
        start_dump();
    }
    if (level) {
        levels_ |= wire_bit(wire);
    } else {
        levels_ &= ~wire_bit(wire);
    }
}

// The dump proper begins at the window's start with every wire's level there.
void VcdWriter::start_dump() {
    started_ = true;
    last_stamp_ = window_.from_ns;
    append("#" + std::to_string(window_.from_ns) + "\n$dumpvars\n");
    for (int w = 0; w < kWireCount; ++w) {
        const auto wire = static_cast<Wire>(w);
        if ((wires_ & wire_bit(wire)) != 0) {
            const char line[] = {(levels_ & wire_bit(wire)) != 0 ? '1' : '0', vcd_identifier(wire),
                                 '\n'};
            append(line, sizeof line);
        }
    }
    append("$end\n");
    written_ = levels_;
}

// Writes the net changes of the edges at time_.
void VcdWriter::flush_time() {
    const WireSet changed = (levels_ ^ written_) & wires_;
    if (!started_ || changed == 0) {
        return;
    }
    char stamp[32];
    const int length =
        std::snprintf(stamp, sizeof stamp, "#%llu\n", static_cast<unsigned long long>(time_));
    append(stamp, static_cast<std::size_t>(length));
    last_stamp_ = time_;
    for (int w = 0; w < kWireCount; ++w) {
        const auto wire = static_cast<Wire>(w);
        if ((changed & wire_bit(wire)) != 0) {
            const char line[] = {(levels_ & wire_bit(wire)) != 0 ? '1' : '0', vcd_identifier(wire),
                                 '\n'};
            append(line, sizeof line);
            ++changes_written_;
        }
    }
    written_ = levels_;
}

void VcdWriter::append(const char* text, std::size_t length) {
    buffer_.append(text, length);
    if (buffer_.size() >= kVcdBufferLimit) {
        write_buffer();
    }
}

void VcdWriter::write_buffer() {
    if (buffer_.empty()) {
        return;
    }
    if (!failed_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
        failed_ = true;
        failure_ = "cannot write " + path_ + ": " + std::strerror(errno);
    }
    buffer_.clear();
}

bool VcdWriter::close(std::string* error) {
    if (open_) {
        drain(UINT64_MAX);
        const std::uint64_t end_ns = std::max(Clock::nanoseconds(clock_.now()), time_);
        if (!started_ && end_ns >= window_.from_ns) {
            start_dump();
        }
        flush_time();
        if (!started_) {
            append("$comment\n\tthe run ended at " + std::to_string(end_ns) +
                   " ns, before the trace window\n$end\n");
        } else {
            // The run's end, or the window's when that comes first: readers such as sigrok's VCD
            // input keep a level change only when a later time stamp closes it, and viewers show
            // the dump up to its last stamp. A change at the very end of the run (a call's last
            // chip select raised as it returns) is held for kClosingHoldNs, within the window, so
            // that a reader sampling every microsecond still sees the level it leaves.
            const std::uint64_t last =
                std::min(window_.to_ns, std::max(end_ns, last_stamp_ + kClosingHoldNs));
            if (last > last_stamp_) {
                append("#" + std::to_string(last) + "\n");
                last_stamp_ = last;
            }
        }
        open_ = false;
        write_buffer();
        if (std::fclose(file_) != 0 && !failed_) {
            failed_ = true;
            failure_ = "cannot finish writing " + path_ + ": " + std::strerror(errno);
        }
        file_ = nullptr;
    }
    if (error != nullptr) {
        *error = failure_;
    }
    return !failed_;
}

}  // namespace sim
