#include "tools/lib/board_setup/uart_input.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace board_setup {

std::shared_ptr<UartInput> UartInput::open(const std::string& source, int standard_input_fd,
                                           std::string& error) {
    const bool from_stdin = source == "-";
    const std::string name = from_stdin ? "standard input" : source;
    // Non-blocking, so that opening a FIFO does not wait for its writer; no controlling terminal.
    const int fd = from_stdin
                       ? standard_input_fd
                       : ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + name + ": " + std::strerror(errno);
        return nullptr;
    }
    std::shared_ptr<UartInput> input(new UartInput(fd, !from_stdin, name));
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error = "cannot read " + name + ": " + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(status.st_mode)) {
        error = "cannot read " + name + ": it is a directory";
        return nullptr;
    }
    return input;
}

UartInput::~UartInput() {
    if (owned_) {
        ::close(fd_);
    }
}

sim::Uart::HostOffer UartInput::next() {
    using Kind = sim::Uart::HostOffer::Kind;
    if (ended_) {
        return {Kind::End};
    }
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, 0);
    if (polled < 0) {
        return {errno == EINTR || errno == EAGAIN ? Kind::Nothing : Kind::End};
    }
    if (polled == 0) {
        return {Kind::Nothing};
    }
    if ((ready.revents & (POLLIN | POLLERR | POLLNVAL)) == 0) {
        ended_ = true;  // hung up with nothing left: a FIFO's writer or a terminal gone
        return {Kind::End};
    }
    unsigned char byte = 0;
    const ssize_t count = ::read(fd_, &byte, 1);
    if (count == 1) {
        return {Kind::Byte, byte};
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return {Kind::Nothing};
    }
    // A terminal whose other side has closed answers EIO: its end, not a fault.
    if (count < 0 && errno != EIO) {
        read_error_ = "cannot read " + name_ + ": " + std::strerror(errno);
    }
    ended_ = true;
    return {Kind::End};
}

void stream_to_uart(sim::Uart& uart, std::shared_ptr<UartInput> input) {
    // The line idles (high) for one frame before the first byte, as a terminal's line does before
    // it sends: a receiver, and a decoder reading the trace, find the first start bit by its
    // falling edge.
    uart.stream_from_host([input = std::move(input), idled = false]() mutable {
        if (!idled) {
            idled = true;
            return sim::Uart::HostOffer{sim::Uart::HostOffer::Kind::Nothing};
        }
        return input->next();
    });
}

}  // namespace board_setup
