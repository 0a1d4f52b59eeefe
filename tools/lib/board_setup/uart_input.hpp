// The bytes that `run --uart-in` sends to UART0's receive line, read as simulated time passes.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "sim/mcu/uart.hpp"

namespace board_setup {

// A source of bytes for the receive line: a regular file, "-" (standard input), a FIFO, a
// terminal or any readable device. Bytes are read one at a time when the line can take one, and
// only when poll() says one is ready, so the run never waits for the source, a fast source waits
// in its own buffers (the operating system's), and memory stays fixed however long the source is.
// A FIFO is opened without waiting for its writer: the line idles until bytes come, and the
// stream ends when the writer closes it. A terminal that hangs up ends it too.
class UartInput {
  public:
    // Opens `source`, or takes `standard_input_fd` (not closed afterwards) for "-". On failure
    // returns nullptr and says why in `error`: a missing or unreadable file, a directory.
    static std::shared_ptr<UartInput> open(const std::string& source, int standard_input_fd,
                                           std::string& error);
    ~UartInput();
    UartInput(const UartInput&) = delete;
    UartInput& operator=(const UartInput&) = delete;

    // The next byte when one is ready, Nothing when none is yet, End at the end of the source.
    sim::Uart::HostOffer next();
    // Why the source ended, when it ended on a read error ("" otherwise).
    const std::string& read_error() const { return read_error_; }

  private:
    UartInput(int fd, bool owned, std::string name)
        : fd_(fd), owned_(owned), name_(std::move(name)) {}

    int fd_;
    bool owned_;
    std::string name_;
    bool ended_ = false;
    std::string read_error_;
};

// Makes `uart`'s host terminal send what `input` gives, at 9600 baud, after one idle frame.
void stream_to_uart(sim::Uart& uart, std::shared_ptr<UartInput> input);

}  // namespace board_setup
