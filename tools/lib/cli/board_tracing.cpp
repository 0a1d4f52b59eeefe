#include "tools/lib/cli/board_tracing.hpp"

#include <utility>

namespace cli {

std::unique_ptr<BoardTracing> BoardTracing::open(sim::Board& board, const std::string& path,
                                                 const TraceChoice& choice, std::string& error) {
    auto writer =
        sim::VcdWriter::open(path, board.clock, choice.wires, trace_window(choice), &error);
    if (!writer) {
        return nullptr;
    }
    return std::unique_ptr<BoardTracing>(new BoardTracing(std::move(writer), board, choice.wires));
}

BoardTracing::BoardTracing(std::unique_ptr<sim::VcdWriter> writer, sim::Board& board,
                           sim::WireSet wires)
    : writer_(std::move(writer)),
      connection_(std::make_unique<sim::BoardTrace>(board, *writer_, wires)) {}

BoardTracing::~BoardTracing() {
    connection_.reset();
}

bool BoardTracing::close(std::string& error) {
    connection_.reset();
    return writer_->close(&error);
}

}  // namespace cli
