#include "tools/lib/gdb_server/connection.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "sim/core/stop_request.hpp"

namespace gdb_server {

namespace {

// How often a wait looks at the stop request.
constexpr int kLookMs = 100;
// How many times a packet GDB refused (`-`) is sent again before the connection counts as broken.
constexpr int kResends = 5;

std::string system_error(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::unique_ptr<Listener> Listener::open(const ListenAddress& address, std::string& error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = system_error("socket");
        return nullptr;
    }
    // Lets a new server take the port of one that just ended (its connection in TIME_WAIT); a
    // port another program listens on stays refused.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in socket_address{};
    socket_address.sin_family = AF_INET;
    socket_address.sin_port = htons(address.port);
    if (inet_pton(AF_INET, address.host.c_str(), &socket_address.sin_addr) != 1) {
        ::close(fd);
        error = "'" + address.host + "' is not an IPv4 address";
        return nullptr;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&socket_address), sizeof socket_address) !=
            0 ||
        ::listen(fd, 1) != 0) {
        error = "cannot listen on " + address.host + ":" + std::to_string(address.port) + ": " +
                std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    socklen_t length = sizeof socket_address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&socket_address), &length);
    return std::unique_ptr<Listener>(new Listener(fd, ntohs(socket_address.sin_port)));
}

Listener::~Listener() {
    ::close(fd_);
}

std::unique_ptr<Connection> Listener::accept(std::string& error) {
    for (;;) {
        if (sim::stop_requested()) {
            return nullptr;
        }
        pollfd waiting{fd_, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, kLookMs);
        if (ready < 0 && errno != EINTR) {
            error = system_error("poll");
            return nullptr;
        }
        if (ready <= 0) {
            continue;
        }
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            error = system_error("accept");
            return nullptr;
        }
        // Packets are small and answered one by one: send each at once.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return std::make_unique<Connection>(fd, this);
    }
}

Connection::~Connection() {
    ::close(fd_);
}

bool Listener::client_waiting() const {
    pollfd waiting{fd_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0;
}

void Listener::refuse_waiting_client() const {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        return;
    }
    // GDB opens with qSupported and reads the answer: it shows this error text, then sees the
    // connection close.
    const std::string refusal = frame("E.another debugger is attached; one at a time");
    ::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL);
    ::close(fd);
}

bool Connection::receive(int wait_ms) {
    if (closed_) {
        return false;
    }
    pollfd waiting{fd_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, wait_ms);
    if (ready <= 0) {
        return false;
    }
    char buffer[4096];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) {
        if (got < 0 && errno == EINTR) {
            return false;
        }
        closed_ = true;
        return false;
    }
    std::vector<PacketReader::Event> events;
    reader_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), events);
    for (auto& event : events) {
        switch (event.kind) {
            case PacketReader::Event::Kind::Packet:
            case PacketReader::Event::Kind::BadPacket:
                if (packets_.size() < kMostQueuedPackets) {
                    packets_.push_back({std::move(event)});
                }
                break;
            case PacketReader::Event::Kind::Interrupt:
                // Kept in its place among the packets: one that follows a `c` stops that run.
                (packets_.empty() ? interrupt_ : packets_.back().interrupt_after) = true;
                break;
            case PacketReader::Event::Kind::Ack:
            case PacketReader::Event::Kind::Nack:
                // Late acknowledgements of packets already settled count for nothing.
                if (awaiting_answer_) {
                    answer_ = event.kind == PacketReader::Event::Kind::Ack;
                }
                break;
        }
    }
    return true;
}

Connection::Incoming Connection::next() {
    for (;;) {
        if (interrupt_) {
            interrupt_ = false;
            return {Incoming::Kind::Interrupt, {}};
        }
        while (!packets_.empty()) {
            PacketReader::Event event = std::move(packets_.front().event);
            interrupt_ = packets_.front().interrupt_after;
            packets_.pop_front();
            if (event.kind == PacketReader::Event::Kind::Packet) {
                if (acknowledging_) {
                    write_all("+");
                }
                return {Incoming::Kind::Packet, std::move(event.payload)};
            }
            if (acknowledging_) {
                write_all("-");
            }
        }
        if (closed_) {
            return {Incoming::Kind::Closed, {}};
        }
        if (sim::stop_requested()) {
            return {Incoming::Kind::StopRequested, {}};
        }
        refuse_other_clients();
        receive(kLookMs);
    }
}

// Only while this client is served: waiting for the acknowledgement of a last answer (the OK of a
// detach), a client that connects is one that comes after this one has left.
void Connection::refuse_other_clients() const {
    if (listener_ != nullptr && listener_->client_waiting()) {
        listener_->refuse_waiting_client();
    }
}

bool Connection::interrupt_waiting() {
    refuse_other_clients();
    while (receive(0)) {
    }
    if (interrupt_) {
        interrupt_ = false;
        return true;
    }
    for (Queued& queued : packets_) {  // one that came during the run, behind a packet
        // cppcheck-suppress useStlAlgorithm ; the loop clears the flag it finds
        if (queued.interrupt_after) {
            queued.interrupt_after = false;
            return true;
        }
    }
    return closed_;
}

bool Connection::send(std::string_view payload) {
    const std::string packet = frame(payload);
    for (int attempt = 0; attempt <= kResends && !closed_; ++attempt) {
        answer_.reset();
        awaiting_answer_ = acknowledging_;
        write_all(packet);
        if (!acknowledging_) {
            return !closed_;
        }
        // Wait for this packet's acknowledgement; packets that come meanwhile stay queued.
        while (!answer_ && !closed_ && !sim::stop_requested()) {
            receive(kLookMs);
        }
        awaiting_answer_ = false;
        if (!answer_) {
            return false;
        }
        if (*answer_) {
            return true;
        }
    }
    return false;
}

// Sends without blocking for good: a client that does not read is given kStalledSendMs to take
// something, and a stop request (Ctrl-C, SIGTERM) ends the wait at once.
void Connection::write_all(std::string_view bytes) {
    int stalled_ms = 0;
    while (!bytes.empty() && !closed_) {
        // cppcheck-suppress invalidLifetime ; `bytes` is the caller's, alive for the whole call
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            stalled_ms = 0;
            continue;
        }
        if (sent < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            closed_ = true;
            return;
        }
        if (sim::stop_requested() || stalled_ms >= kStalledSendMs) {
            closed_ = true;  // the session ends as when GDB goes away
            return;
        }
        pollfd writable{fd_, POLLOUT, 0};
        ::poll(&writable, 1, kLookMs);
        stalled_ms += kLookMs;
    }
}

}  // namespace gdb_server
