// A trace of the board's wires written to a file while the firmware runs (--vcd FILE with the
// choice of --trace, --trace-from, --trace-to): the writer and its connection to the board's
// models, set up before the run and closed after it, however it ended. The trace streams into a
// replacement file beside FILE (sim/core/replacement_file.hpp) that is renamed to FILE once it is
// complete: a trace that cannot be written whole leaves FILE as it was. With --gtkw FILE the
// GTKWave save file for it is written when the trace is opened, and again when it is closed with
// the view set to the whole dump, from its first time stamp to its last.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "sim/board/board.hpp"
#include "sim/board/board_trace.hpp"
#include "sim/core/replacement_file.hpp"
#include "sim/trace/vcd_writer.hpp"
#include "tools/lib/tracing/trace_options.hpp"

namespace tracing {

// The trace a command is asked for: none when `vcd` is empty.
struct TraceRequest {
    std::optional<std::string> vcd;
    TraceChoice choice;
};

// The closing lines of a command that wrote the trace `request` asked for: "bus trace: FILE" and
// "GTKWave save file: FILE"; nothing when it asked for none.
void write_trace_lines(std::ostream& out, const TraceRequest& request);

class BoardTracing {
  public:
    // Opens `path`, writes the save file if the choice names one, and connects the chosen wires;
    // nullptr with `error` when a file cannot be created.
    static std::unique_ptr<BoardTracing> open(sim::Board& board, const std::string& path,
                                              const TraceChoice& choice, std::string& error);
    ~BoardTracing();
    BoardTracing(const BoardTracing&) = delete;
    BoardTracing& operator=(const BoardTracing&) = delete;

    // Disconnects the models, finishes the file and puts it in its place, then the save file;
    // false with `error` when a write failed (the file named by the user then stays as it was).
    bool close(std::string& error);

    // The trace `request` asks for, opened on `board`: nullptr with `error` empty when it asks for
    // none, nullptr with `error` set when a file cannot be created.
    static std::unique_ptr<BoardTracing> open_requested(sim::Board& board,
                                                        const TraceRequest& request,
                                                        std::string& error);

  private:
    BoardTracing(std::unique_ptr<sim::ReplacementFile> file, std::string path,
                 std::unique_ptr<sim::VcdWriter> writer, sim::Board& board,
                 const TraceChoice& choice, std::uint64_t gpio_from_cycle);

    std::unique_ptr<sim::ReplacementFile> file_;
    std::string path_;
    bool committed_ = false;
    std::unique_ptr<sim::VcdWriter> writer_;
    TraceChoice choice_;
    std::unique_ptr<sim::BoardTrace> connection_;
};

}  // namespace tracing
