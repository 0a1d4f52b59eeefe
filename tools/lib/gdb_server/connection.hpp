// The server's socket: a listening TCP socket, and the one connection from GDB it accepts, which
// speaks in packets (packet.hpp). Every wait looks at the process's stop request
// (sim/core/stop_request.hpp) a few times a second, so that Ctrl-C ends a session that waits for
// GDB, or one whose GDB does not read what it is sent.
//
// Bounds, so that a client cannot grow the process: a packet is at most kMaxPacketSize
// (packet.hpp); at most kMostQueuedPackets packets wait to be answered (GDB sends the next only
// after the answer; more are dropped); acknowledgements and interrupts are kept as the latest of
// each, not queued per byte; a client that takes nothing of what is sent for kStalledSendMs is
// dropped (the run goes on as when GDB goes away). While a client is served, another that connects
// is told that one is attached already and closed.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tools/lib/gdb_server/listen_address.hpp"
#include "tools/lib/gdb_server/packet.hpp"

namespace gdb_server {

class Connection;

class Listener {
  public:
    // Binds and listens; nullptr with the reason in `error` (the port taken, ...).
    static std::unique_ptr<Listener> open(const ListenAddress& address, std::string& error);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // The port listened on (the system's choice for port 0).
    std::uint16_t port() const { return port_; }

    // Waits for GDB; nullptr when a stop was requested first or accepting failed (`error`).
    std::unique_ptr<Connection> accept(std::string& error);
    // Whether a client waits to be accepted; does not wait.
    bool client_waiting() const;
    // Accepts a waiting client only to tell it that another is attached, and closes it.
    void refuse_waiting_client() const;

  private:
    Listener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
    int fd_;
    std::uint16_t port_;
};

class Connection {
  public:
    struct Incoming {
        enum class Kind { Packet, Interrupt, Closed, StopRequested };
        Kind kind;
        std::string payload;  // with Packet
    };

    static constexpr std::size_t kMostQueuedPackets = 16;
    static constexpr int kStalledSendMs = 10'000;

    // `listener`, when given, is watched while this connection is served: a second client is
    // refused (see above).
    explicit Connection(int fd, const Listener* listener = nullptr)
        : fd_(fd), listener_(listener) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The next packet or interrupt from GDB (acknowledged as the mode asks), waiting for it.
    Incoming next();
    // Whether GDB sent its interrupt (or went away) since the last look; does not wait.
    bool interrupt_waiting();
    // Sends a packet; in acknowledged mode waits for GDB's `+` and sends it again on `-`. False
    // once the connection is gone.
    bool send(std::string_view payload);
    // After QStartNoAckMode has been answered: no more acknowledgements either way.
    void stop_acknowledging() { acknowledging_ = false; }
    bool closed() const { return closed_; }

  private:
    // Reads what is there (waiting up to `wait_ms`, -1: until something comes or a stop is
    // requested) and queues its events; false when nothing came.
    bool receive(int wait_ms);
    // Tells a client that connects while this one is served that one is attached, and closes it.
    void refuse_other_clients() const;
    void write_all(std::string_view bytes);

    int fd_;
    const Listener* listener_;
    bool acknowledging_ = true;
    bool closed_ = false;
    PacketReader reader_;
    struct Queued {
        PacketReader::Event event;     // a packet or a bad packet
        bool interrupt_after = false;  // GDB's interrupt came after it (and before the next)
    };
    std::deque<Queued> packets_;    // in the order they came
    bool interrupt_ = false;        // GDB's interrupt came before the packets queued, if any
    bool awaiting_answer_ = false;  // a sent packet waits for its + or -
    std::optional<bool> answer_;    // its answer: true +, false -
};

}  // namespace gdb_server
