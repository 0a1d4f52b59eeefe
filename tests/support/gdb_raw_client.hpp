// A GDB client of our own for the server's tests: packets framed by hand over TCP to 127.0.0.1, so
// that a test can send what GDB never would (the interrupt byte in mid-run, a flood, packets whose
// answers it does not read).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace test_support {

class RawClient {
  public:
    explicit RawClient(const std::string& port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    bool connected() const { return connected_; }

    void send_packet(const std::string& payload) {
        unsigned sum = 0;
        for (const char c : payload) {
            // cppcheck-suppress useStlAlgorithm ; a loop reads better than accumulate with a cast
            sum += static_cast<unsigned char>(c);
        }
        char tail[4];
        std::snprintf(tail, sizeof tail, "#%02x", sum & 0xFFu);
        send_bytes("$" + payload + tail);
    }
    void send_bytes(const std::string& bytes) {
        [[maybe_unused]] const auto sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Sends what the socket takes without waiting; the bytes it took.
    std::size_t send_without_waiting(const std::string& bytes) {
        const auto sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return sent > 0 ? static_cast<std::size_t>(sent) : 0;
    }
    // The next packet's payload (acknowledged), skipping acknowledgements and console output;
    // "" when the connection closed.
    std::string next_reply() {
        for (;;) {
            std::string payload;
            char c = 0;
            do {
                if (::recv(fd_, &c, 1, 0) != 1) {
                    return "";
                }
            } while (c != '$');
            while (::recv(fd_, &c, 1, 0) == 1 && c != '#') {
                payload += c;
            }
            char checksum[2];
            [[maybe_unused]] const auto got = ::recv(fd_, checksum, 2, MSG_WAITALL);
            send_bytes("+");
            if (!payload.starts_with("O") || payload == "OK") {
                return payload;
            }
        }
    }

  private:
    int fd_;
    bool connected_ = false;
};

}  // namespace test_support
