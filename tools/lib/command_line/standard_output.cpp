#include "tools/lib/command_line/standard_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "tools/lib/command_line/exit_status.hpp"

namespace command_line {

namespace {

// Standard input, output and error each open: a missing one on /dev/null, opened the wrong way
// round (input for writing, output for reading), so that using it fails as using a closed one
// does, while no file the tool opens can take its number.
void keep_standard_descriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace

StandardOutput::Buffer::Buffer() : line_by_line_(::isatty(STDOUT_FILENO) == 1) {
    setp(space_, space_ + sizeof space_);
}

bool StandardOutput::Buffer::drain() {
    const char* next = pbase();
    while (error_ == 0 && next < pptr()) {
        const ssize_t n = ::write(STDOUT_FILENO, next, static_cast<std::size_t>(pptr() - next));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            break;
        }
        next += n;
    }
    setp(space_, space_ + sizeof space_);
    return error_ == 0;
}

StandardOutput::Buffer::int_type StandardOutput::Buffer::overflow(int_type c) {
    if (!drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        if (line_by_line_ && traits_type::to_char_type(c) == '\n' && !drain()) {
            return traits_type::eof();
        }
    }
    return traits_type::not_eof(c);
}

std::streamsize StandardOutput::Buffer::xsputn(const char* text, std::streamsize count) {
    const std::streamsize put = std::streambuf::xsputn(text, count);
    if (line_by_line_ && std::memchr(text, '\n', static_cast<std::size_t>(put)) != nullptr &&
        !drain()) {
        return 0;
    }
    return put;
}

int StandardOutput::Buffer::sync() {
    return drain() ? 0 : -1;
}

StandardOutput::StandardOutput() : stream_(&buffer_) {
    keep_standard_descriptors();
    std::signal(SIGPIPE, SIG_IGN);
}

std::string StandardOutput::finish() {
    stream_.flush();
    if (buffer_.error() == 0) {
        return "";
    }
    return std::string("cannot write standard output: ") + std::strerror(buffer_.error());
}

int with_standard_output(std::string_view program, std::ostream& err, int code,
                         const std::string& finish_text) {
    if (finish_text.empty()) {
        return code;
    }
    write_error(err, program, finish_text);
    return code != exit_code(ExitStatus::Success) ? code : exit_code(ExitStatus::Failed);
}

}  // namespace command_line
