// The GDB remote serial protocol's framing: a packet is `$payload#cc`, cc the modulo-256 sum of the
// payload's bytes in two hex digits. Inside a payload `}` escapes the next byte (sent XOR 0x20),
// and
// `*` repeats the byte before it (the count is the next byte minus 29). Outside packets, `+` and
// `-` acknowledge a packet and a lone 0x03 is GDB's interrupt (Ctrl-C).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gdb_server {

// The largest packet the server takes (it advertises it as PacketSize): a payload longer than this
// as it travels, or once its runs are expanded, is refused as a bad packet, and the bytes of an
// endless one are dropped as they come rather than kept.
inline constexpr std::size_t kMaxPacketSize = 0x4000;

// The checksum of the bytes as they travel (escaped, run-length encoded).
std::uint8_t checksum(std::string_view wire_payload);

// `$payload#cc`, with `#`, `$`, `}` and `*` of the payload escaped.
std::string frame(std::string_view payload);

// The payload as it travelled turned back into its bytes: escapes and runs expanded; nullopt for
// a payload that ends inside an escape or starts with a run, or whose bytes would exceed `limit`.
std::optional<std::string> decode_payload(std::string_view wire_payload,
                                          std::size_t limit = kMaxPacketSize);

// Splits the byte stream from GDB into packets and the single-byte signals between them.
class PacketReader {
  public:
    struct Event {
        enum class Kind {
            Packet,     // a packet whose checksum matched: `payload` holds it, decoded
            BadPacket,  // a checksum that did not match, or a payload that cannot be decoded
            Ack,        // +
            Nack,       // -
            Interrupt,  // 0x03
        };
        Kind kind;
        std::string payload;
    };

    // Takes the next bytes; complete events are appended to `events`. Bytes outside a packet other
    // than the signals are ignored, as GDB's own stubs do.
    void feed(std::string_view bytes, std::vector<Event>& events);

  private:
    // Discard: a payload past kMaxPacketSize, dropped up to its end.
    enum class State { Between, Payload, Discard, Checksum1, Checksum2 };
    State state_ = State::Between;
    std::string wire_;
    char first_digit_ = 0;
    bool too_long_ = false;  // the packet being read went past kMaxPacketSize
};

// Bytes as two lower-case hex digits each, and back (nullopt for an odd length or a non-digit).
std::string hex_encode(std::span<const std::uint8_t> bytes);
std::string hex_encode(std::string_view text);
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view hex);
// A number in hex digits (at most eight), as addresses and lengths travel; nullopt otherwise.
std::optional<std::uint32_t> parse_hex_word(std::string_view hex);
// A value as its `bytes` little-endian bytes in hex, as registers travel.
std::string hex_little_endian(std::uint64_t value, unsigned bytes);

}  // namespace gdb_server
