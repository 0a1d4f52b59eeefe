#include "tools/lib/gdb_server/packet.hpp"

namespace gdb_server {

namespace {

constexpr char kEscape = '}';
constexpr char kRun = '*';
constexpr std::uint8_t kEscapeXor = 0x20;
constexpr int kRunCountBias = 29;
constexpr char kInterruptByte = 0x03;
constexpr const char* kHexDigits = "0123456789abcdef";

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return std::nullopt;
}

}  // namespace

std::uint8_t checksum(std::string_view wire_payload) {
    unsigned sum = 0;
    for (const char c : wire_payload) {
        // cppcheck-suppress useStlAlgorithm ; a loop reads better than accumulate with a cast
        sum += static_cast<std::uint8_t>(c);
    }
    return static_cast<std::uint8_t>(sum);
}

std::string frame(std::string_view payload) {
    std::string wire;
    wire.reserve(payload.size() + 4);
    for (const char c : payload) {
        if (c == '#' || c == '$' || c == kEscape || c == kRun) {
            wire += kEscape;
            wire += static_cast<char>(static_cast<std::uint8_t>(c) ^ kEscapeXor);
        } else {
            wire += c;
        }
    }
    const std::uint8_t sum = checksum(wire);
    return "$" + wire + "#" + kHexDigits[sum >> 4] + kHexDigits[sum & 0xF];
}

std::optional<std::string> decode_payload(std::string_view wire_payload, std::size_t limit) {
    if (wire_payload.size() > limit) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < wire_payload.size(); ++i) {
        const char c = wire_payload[i];
        if (c == kEscape) {
            if (++i == wire_payload.size()) {
                return std::nullopt;
            }
            bytes += static_cast<char>(static_cast<std::uint8_t>(wire_payload[i]) ^ kEscapeXor);
        } else if (c == kRun) {
            if (bytes.empty() || ++i == wire_payload.size()) {
                return std::nullopt;
            }
            const int count = static_cast<std::uint8_t>(wire_payload[i]) - kRunCountBias;
            if (count < 0 || bytes.size() + static_cast<std::size_t>(count) > limit) {
                return std::nullopt;
            }
            bytes.append(static_cast<std::size_t>(count), bytes.back());
        } else {
            bytes += c;
        }
        if (bytes.size() > limit) {
            return std::nullopt;
        }
    }
    return bytes;
}

void PacketReader::feed(std::string_view bytes, std::vector<Event>& events) {
    for (const char c : bytes) {
        switch (state_) {
            case State::Between:
                if (c == '$') {
                    wire_.clear();
                    too_long_ = false;
                    state_ = State::Payload;
                } else if (c == '+') {
                    events.push_back({Event::Kind::Ack, {}});
                } else if (c == '-') {
                    events.push_back({Event::Kind::Nack, {}});
                } else if (c == kInterruptByte) {
                    events.push_back({Event::Kind::Interrupt, {}});
                }
                break;
            case State::Payload:
                if (c == '#') {  // an escaped '#' travels as 0x03: this one ends the packet
                    state_ = State::Checksum1;
                } else if (wire_.size() == kMaxPacketSize) {
                    wire_.clear();
                    wire_.shrink_to_fit();
                    too_long_ = true;
                    state_ = State::Discard;
                } else {
                    wire_ += c;
                }
                break;
            case State::Discard:
                if (c == '#') {
                    state_ = State::Checksum1;
                }
                break;
            case State::Checksum1:
                first_digit_ = c;
                state_ = State::Checksum2;
                break;
            case State::Checksum2: {
                state_ = State::Between;
                const auto high = hex_digit(first_digit_);
                const auto low = hex_digit(c);
                auto decoded = too_long_ ? std::nullopt : decode_payload(wire_);
                if (too_long_ || !high || !low || ((*high << 4) | *low) != checksum(wire_) ||
                    !decoded) {
                    events.push_back({Event::Kind::BadPacket, {}});
                } else {
                    events.push_back({Event::Kind::Packet, std::move(*decoded)});
                }
                break;
            }
        }
    }
}

std::string hex_encode(std::span<const std::uint8_t> bytes) {
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const std::uint8_t b : bytes) {
        hex += kHexDigits[b >> 4];
        hex += kHexDigits[b & 0xF];
    }
    return hex;
}

std::string hex_encode(std::string_view text) {
    return hex_encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto high = hex_digit(hex[i]);
        const auto low = hex_digit(hex[i + 1]);
        if (!high || !low) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>((*high << 4) | *low));
    }
    return bytes;
}

std::optional<std::uint32_t> parse_hex_word(std::string_view hex) {
    if (hex.empty() || hex.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : hex) {
        const auto digit = hex_digit(c);
        if (!digit) {
            return std::nullopt;
        }
        value = value << 4 | *digit;
    }
    return value;
}

std::string hex_little_endian(std::uint64_t value, unsigned bytes) {
    std::vector<std::uint8_t> little(bytes);
    for (unsigned i = 0; i < bytes; ++i) {
        little[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return hex_encode(little);
}

}  // namespace gdb_server
