#include "tools/lib/tracing/board_tracing.hpp"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <utility>

#include "tools/lib/tracing/gtkw_save_file.hpp"

namespace tracing {

namespace {

// The last cycle whose time (sim::Clock::nanoseconds: 62.5 ns a cycle, rounded down) is at or
// before `ns`: where the GPIO pins are connected to a window starting at `ns`.
std::uint64_t cycle_at_or_before(std::uint64_t ns) {
    return ns / 125 * 2 + ns % 125 * 2 / 125;
}

// The writer's messages name the file it writes; the user named the trace.
std::string naming_the_trace(std::string message, const std::string& temporary,
                             const std::string& path) {
    for (auto at = message.find(temporary); at != std::string::npos;
         at = message.find(temporary, at + path.size())) {
        message.replace(at, temporary.size(), path);
    }
    return message;
}

}  // namespace

std::unique_ptr<BoardTracing> BoardTracing::open(sim::Board& board, const std::string& path,
                                                 const TraceChoice& choice, std::string& error) {
    const sim::TraceWindow window = trace_window(choice);
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) {
            error = "cannot create folder " + parent.string() + ": " + ec.message();
            return nullptr;
        }
    }
    // The trace streams into a file of its own name and takes the place of `path` only when it
    // is complete, so that a full disk or a killed process never leaves a cut trace there.
    auto file = std::make_unique<sim::ReplacementFile>();
    if (error = file->open(path); !error.empty()) {
        return nullptr;
    }
    auto writer =
        sim::VcdWriter::open(file->temporary_path(), board.clock, choice.wires, window, &error);
    if (!writer) {
        error = naming_the_trace(error, file->temporary_path(), path);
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
    return std::unique_ptr<BoardTracing>(new BoardTracing(
        std::move(file), path, std::move(writer), board, choice, cycle_at_or_before(start_ns)));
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

BoardTracing::BoardTracing(std::unique_ptr<sim::ReplacementFile> file, std::string path,
                           std::unique_ptr<sim::VcdWriter> writer, sim::Board& board,
                           const TraceChoice& choice, std::uint64_t gpio_from_cycle)
    : file_(std::move(file)),
      path_(std::move(path)),
      writer_(std::move(writer)),
      choice_(choice),
      connection_(
          std::make_unique<sim::BoardTrace>(board, *writer_, choice.wires, gpio_from_cycle)) {}

BoardTracing::~BoardTracing() {
    connection_.reset();
}

bool BoardTracing::close(std::string& error) {
    connection_.reset();
    if (!writer_->close(&error)) {
        error = naming_the_trace(error, file_->temporary_path(), path_);
        return false;  // the temporary file goes with file_; an older trace stays as it was
    }
    if (!committed_) {
        error = file_->commit();
        committed_ = error.empty();
        if (!committed_) {
            return false;
        }
    }
    // The end is known now: the save file opens on the whole dump.
    const GtkwView view{writer_->first_stamp_ns(), writer_->last_stamp_ns()};
    error.clear();
    return !choice_.gtkw || write_gtkw_save_file(*choice_.gtkw, path_, choice_.wires, view, error);
}

}  // namespace tracing
