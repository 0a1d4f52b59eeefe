#include "tools/lib/tracing/board_tracing.hpp"

#include <algorithm>
#include <ostream>
#include <utility>

#include "tools/lib/tracing/gtkw_save_file.hpp"

namespace tracing {

namespace {

// The last cycle whose time (sim::Clock::nanoseconds: 62.5 ns a cycle, rounded down) is at or
// before `ns`: where the GPIO pins are connected to a window starting at `ns`.
std::uint64_t cycle_at_or_before(std::uint64_t ns) {
    return ns / 125 * 2 + ns % 125 * 2 / 125;
}

}  // namespace

std::unique_ptr<BoardTracing> BoardTracing::open(sim::Board& board, const std::string& path,
                                                 const TraceChoice& choice, std::string& error) {
    const sim::TraceWindow window = trace_window(choice);
    auto writer = sim::VcdWriter::open(path, board.clock, choice.wires, window, &error);
    if (!writer) {
        return nullptr;
    }
    // The dump starts at the window's start, or now if that has passed.
    const std::uint64_t start_ns =
        std::max(window.from_ns, sim::Clock::nanoseconds(board.clock.now()));
    if (choice.gtkw &&
        !write_gtkw_save_file(*choice.gtkw, path, choice.wires, {start_ns, start_ns}, error)) {
        writer->close();
        return nullptr;
    }
    return std::unique_ptr<BoardTracing>(
        new BoardTracing(std::move(writer), board, path, choice, cycle_at_or_before(start_ns)));
}

void write_trace_lines(std::ostream& out, const TraceRequest& request) {
    if (request.vcd) {
        out << "bus trace: " << *request.vcd << "\n";
        if (request.choice.gtkw) {
            out << "GTKWave save file: " << *request.choice.gtkw << "\n";
        }
    }
}

std::unique_ptr<BoardTracing> BoardTracing::open_requested(sim::Board& board,
                                                           const TraceRequest& request,
                                                           std::string& error) {
    error.clear();
    return request.vcd ? open(board, *request.vcd, request.choice, error) : nullptr;
}

BoardTracing::BoardTracing(std::unique_ptr<sim::VcdWriter> writer, sim::Board& board,
                           std::string path, const TraceChoice& choice,
                           std::uint64_t gpio_from_cycle)
    : writer_(std::move(writer)),
      path_(std::move(path)),
      choice_(choice),
      connection_(
          std::make_unique<sim::BoardTrace>(board, *writer_, choice.wires, gpio_from_cycle)) {}

BoardTracing::~BoardTracing() {
    connection_.reset();
}

bool BoardTracing::close(std::string& error) {
    connection_.reset();
    if (!writer_->close(&error)) {
        return false;
    }
    // The end is known now: the save file opens on the whole dump.
    const GtkwView view{writer_->first_stamp_ns(), writer_->last_stamp_ns()};
    return !choice_.gtkw || write_gtkw_save_file(*choice_.gtkw, path_, choice_.wires, view, error);
}

}  // namespace tracing
