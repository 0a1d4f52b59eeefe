// The GDB server's packet layer on any byte stream from a client (the input repeated up to 32
// times, so that short inputs reach past the packet size), fed in chunks of any size: the
// reader's events are the same however the stream is cut, every packet it accepts is within the
// advertised size and travels back unchanged through the server's own framing, and the hex forms
// that packets carry decode to what encodes back to them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/byte_reader.hpp"
#include "fuzz/fuzz_check.hpp"
#include "tools/lib/gdb_server/packet.hpp"

namespace {

using gdb_server::PacketReader;

bool same_events(const std::vector<PacketReader::Event>& a,
                 const std::vector<PacketReader::Event>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].payload != b[i].payload) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ByteReader in(data, size);
    const unsigned chunk = in.byte() % 64 + 1;
    // The rest repeated up to 32 times: a kilobyte of input reaches past the 16 KB packet limit.
    const unsigned repeats = in.byte() % 32 + 1;
    const auto rest = in.rest();
    std::string repeated;
    for (unsigned i = 0; i < repeats; ++i) {
        repeated.append(reinterpret_cast<const char*>(rest.data()), rest.size());
    }
    const std::string_view stream = repeated;

    PacketReader whole_reader;
    std::vector<PacketReader::Event> whole;
    whole_reader.feed(stream, whole);
    PacketReader chunked_reader;
    std::vector<PacketReader::Event> chunked;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        chunked_reader.feed(stream.substr(at, chunk), chunked);
    }
    fuzz::check(same_events(whole, chunked), "the events do not depend on how the stream is cut");

    for (const PacketReader::Event& event : whole) {
        if (event.kind != PacketReader::Event::Kind::Packet) {
            continue;
        }
        fuzz::check(event.payload.size() <= gdb_server::kMaxPacketSize,
                    "an accepted packet is within the advertised size");
        PacketReader again;
        std::vector<PacketReader::Event> back;
        again.feed(gdb_server::frame(event.payload), back);
        fuzz::check(back.size() == 1 && back[0].kind == PacketReader::Event::Kind::Packet &&
                        back[0].payload == event.payload,
                    "a packet framed by the server reads back as the same packet");
        if (const auto bytes = gdb_server::hex_decode(event.payload)) {
            fuzz::check(gdb_server::hex_decode(gdb_server::hex_encode(*bytes)) == bytes,
                        "hex decodes to what encodes back to it");
        }
    }
    if (const auto decoded = gdb_server::decode_payload(stream)) {
        fuzz::check(decoded->size() <= gdb_server::kMaxPacketSize,
                    "a decoded payload is within the advertised size");
    }
    return 0;
}
