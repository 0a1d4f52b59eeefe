// What reaches the board from outside during a run, with the simulated cycle of each: the bytes
// that --uart-in's source offered UART0's line and where it ended, and the stop that a signal or
// the window asked for, and what a debugger did to the processor and the board (opterm-emu run
// --gdb --record), at the cycle and the count of executed instructions between which it did it.
// The board is deterministic, so a run given these again at the same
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
    enum class Kind : std::uint8_t {
        UartByte,
        UartEnd,
        Stop,
        // The debugger's (GDB's) entries, each at `instructions` too:
        DebuggerMemory,     // `place`: the address, `bytes` written there
        DebuggerRegister,   // `place`: GDB's register number, `bytes` its value little-endian
        DebuggerRegisters,  // `bytes`: every register in the layout of GDB's `g` packet
        DebuggerReset,      // the processor reset
        DebuggerHalt,       // `cause`: "breakpoint", "watchpoint", "step", "interrupt", "fault",
                            // "attach"; changes nothing
        DebuggerDetach,     // `cause`: "detach" or "gone"; the run goes on alone
        DebuggerKill        // the run ends here, interrupted
    };
    std::uint64_t cycle = 0;
    Kind kind = Kind::UartByte;
    std::uint8_t byte = 0;
    std::string cause;  // with Stop: "SIGINT", "SIGTERM", "SIGHUP", "window closed"
    std::uint64_t instructions = 0;
    std::uint32_t place = 0;
    std::vector<std::uint8_t> bytes;

    bool from_debugger() const { return kind >= Kind::DebuggerMemory; }
};

// The record's text: a first line "opterm outside inputs 1", then one line per input:
// "CYCLE uart 0xNN", "CYCLE uart-end", "CYCLE stop CAUSE". A record with a debugger's entries
// starts "opterm outside inputs 2" and has lines "CYCLE gdb INSTRUCTIONS" followed by
// "memory 0xADDRESS HEX", "register NUMBER HEX", "registers HEX", "reset", "halt WHY", "detach",
// "gone" or "kill" (HEX: the bytes, two digits each). Both versions are read.
std::string outside_inputs_text(const std::vector<OutsideInput>& inputs);
// The inputs of a record, or nullopt with the reason in `error` (one line, naming the line).
std::optional<std::vector<OutsideInput>> parse_outside_inputs(const std::string& text,
                                                              std::string& error);

// Keeps what reaches the board while a run goes (--record).
class InputRecorder {
  public:
    // `input`'s bytes go to `board`'s UART0 as stream_to_uart sends them, each kept as it goes.
    void stream(sim::Board& board, std::shared_ptr<UartInput> input);
    // The run ended at a stop requested from outside, at the board's time now (kept when `cause`
    // is one a record names; a debugger's kill is its own entry).
    void stopped(const sim::Board& board, std::string cause);
    // A debugger's entry (one of the Debugger kinds), at the board's time now.
    void debugger(const sim::Board& board, OutsideInput entry);
    // Writes the record whole; "" or why not.
    std::string write(const std::string& path) const;

  private:
    std::shared_ptr<std::vector<OutsideInput>> inputs_ =
        std::make_shared<std::vector<OutsideInput>>();
};

// Gives `board` what `inputs` hold at their cycles (--replay): UART0's host line offers the
// bytes when asked at their cycles, and the stop is asked for at its cycle; the debugger's entries
// are the processor's to replay and are passed over here. Whether the record had UART input.
bool replay_outside_inputs(sim::Board& board, std::vector<OutsideInput> inputs);

}  // namespace board_setup
