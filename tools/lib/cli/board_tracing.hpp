// A trace of the board's wires written to a file while the firmware runs (--vcd FILE with the
// choice of --trace, --trace-from, --trace-to): the writer and its connection to the board's
// models, set up before the run and closed after it, however it ended.
#pragma once

#include <memory>
#include <string>

#include "sim/board.hpp"
#include "sim/board_trace.hpp"
#include "sim/vcd_writer.hpp"
#include "tools/lib/cli/trace_options.hpp"

namespace cli {

class BoardTracing {
  public:
    // Opens `path` and connects the chosen wires; nullptr with `error` when the file cannot be
    // created.
    static std::unique_ptr<BoardTracing> open(sim::Board& board, const std::string& path,
                                              const TraceChoice& choice, std::string& error);
    ~BoardTracing();
    BoardTracing(const BoardTracing&) = delete;
    BoardTracing& operator=(const BoardTracing&) = delete;

    // Disconnects the models and finishes the file; false with `error` when a write failed.
    bool close(std::string& error);

  private:
    BoardTracing(std::unique_ptr<sim::VcdWriter> writer, sim::Board& board, sim::WireSet wires);

    std::unique_ptr<sim::VcdWriter> writer_;
    std::unique_ptr<sim::BoardTrace> connection_;
};

}  // namespace cli
