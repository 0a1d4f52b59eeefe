// What reaches the board from outside during a run, with the simulated cycle of each: the bytes
// that --uart-in's source offered UART0's line and where it ended, and the stop that a signal or
// the window asked for. The board is deterministic, so a run given these again at the same
// cycles (--replay) is the run that was recorded (--record), byte for byte in every output,
// whatever the source or the user does this time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/board/board.hpp"
#include "tools/lib/board_setup/uart_input.hpp"

namespace board_setup {

struct OutsideInput {
    enum class Kind : std::uint8_t { UartByte, UartEnd, Stop };
    std::uint64_t cycle = 0;
    Kind kind = Kind::UartByte;
    std::uint8_t byte = 0;
    std::string cause;  // with Stop: "SIGINT", "SIGTERM", "window closed"
};

// The record's text: a first line "opterm outside inputs 1", then one line per input:
// "CYCLE uart 0xNN", "CYCLE uart-end", "CYCLE stop CAUSE".
std::string outside_inputs_text(const std::vector<OutsideInput>& inputs);
// The inputs of a record, or nullopt with the reason in `error` (one line, naming the line).
std::optional<std::vector<OutsideInput>> parse_outside_inputs(const std::string& text,
                                                              std::string& error);

// Keeps what reaches the board while a run goes (--record).
class InputRecorder {
  public:
    // `input`'s bytes go to `board`'s UART0 as stream_to_uart sends them, each kept as it goes.
    void stream(sim::Board& board, std::shared_ptr<UartInput> input);
    // The run ended at a stop requested from outside, at the board's time now.
    void stopped(const sim::Board& board, std::string cause);
    // Writes the record whole; "" or why not.
    std::string write(const std::string& path) const;

  private:
    std::shared_ptr<std::vector<OutsideInput>> inputs_ =
        std::make_shared<std::vector<OutsideInput>>();
};

// Gives `board` what `inputs` hold at their cycles (--replay): UART0's host line offers the
// bytes when asked at their cycles, and the stop is asked for at its cycle. Whether the record
// had UART input.
bool replay_outside_inputs(sim::Board& board, std::vector<OutsideInput> inputs);

}  // namespace board_setup
