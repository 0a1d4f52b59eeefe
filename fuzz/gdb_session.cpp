// The GDB server's command handlers on the firmware image, driven by any sequence of packets from
// a client: each line of the input becomes one packet, framed with its checksum (so that the
// handlers, not the framing, see the fuzzer's bytes) and acknowledged, and the session is served
// over a socket pair until the client has nothing more to say. Whatever the packets ask (registers,
// memory at any address and length, points of any kind and size, steps, runs, monitor commands,
// detach, kill), the server answers in whole packets within the advertised size and the process
// survives. The image runs for at most a few hundred cycles per input, so that a run request
// costs little; monitor commands that write files are left out (their paths are held to bounds by
// the server's own tests).
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "fuzz/byte_reader.hpp"
#include "fuzz/fuzz_check.hpp"
#include "sim/board/board.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/lib/gdb_server/connection.hpp"
#include "tools/lib/gdb_server/packet.hpp"
#include "tools/lib/gdb_server/session.hpp"

namespace {

constexpr std::uint64_t kCyclesPerInput = 500;
// A fresh board and processor every so many inputs, so that what one input leaves behind (memory
// written, points set, the clock moved on) reaches a few others and no more.
constexpr unsigned kInputsPerBoard = 1024;

const elf::ElfImage& image() {
    static const elf::ElfImage loaded = [] {
        std::string error;
        auto image = elf::load_elf(OPTERM_FUZZ_TARGET_ELF, error);
        if (!image) {
            std::cerr << "fuzz_gdb_session: cannot load " << OPTERM_FUZZ_TARGET_ELF << ": " << error
                      << "\n";
            std::abort();
        }
        return std::move(*image);
    }();
    return loaded;
}

struct Target {
    sim::Board board;
    std::unique_ptr<emulator::Emulator> emulator;
};

Target& target() {
    static std::unique_ptr<Target> current;
    static unsigned inputs = 0;
    if (!current || ++inputs % kInputsPerBoard == 0) {
        current.reset();
        current = std::make_unique<Target>();
        std::string error;
        current->emulator = emulator::Emulator::create(current->board, image(), error);
        fuzz::check(current->emulator != nullptr, "the image loads into the emulator");
    }
    current->emulator->reset();
    return *current;
}

// Monitor commands that write or read files by name.
bool names_a_file(std::string_view payload) {
    constexpr std::string_view kMonitor = "qRcmd,";
    if (!payload.starts_with(kMonitor)) {
        return false;
    }
    const auto command = gdb_server::hex_decode(payload.substr(kMonitor.size()));
    if (!command) {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(command->data()), command->size());
    const std::string_view word = text.substr(0, text.find(' '));
    return word != "time" && word != "reset" && word != "help" && !word.empty();
}

std::string client_stream(fuzz::ByteReader& in) {
    std::string stream;
    if (in.byte() % 2 == 0) {
        stream += gdb_server::frame("QStartNoAckMode") + "+";
    }
    const auto rest = in.rest();
    const std::string_view lines(reinterpret_cast<const char*>(rest.data()), rest.size());
    std::size_t at = 0;
    while (at <= lines.size()) {
        const std::size_t end = std::min(lines.find('\n', at), lines.size());
        const std::string_view payload = lines.substr(at, end - at);
        if (!names_a_file(payload) && payload.size() <= gdb_server::kMaxPacketSize) {
            stream += gdb_server::frame(payload) + "+";
        }
        at = end + 1;
    }
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ByteReader in(data, size);
    const std::string stream = client_stream(in);
    Target& board = target();

    int ends[2];
    fuzz::check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "a socket pair");
    std::string answered;
    // The client says everything at once, then reads until the server closes its end.
    std::thread client([&] {
        for (std::size_t at = 0; at < stream.size();) {
            const ssize_t sent = ::send(ends[1], stream.data() + at, stream.size() - at, 0);
            if (sent <= 0) {
                break;
            }
            at += static_cast<std::size_t>(sent);
        }
        ::shutdown(ends[1], SHUT_WR);
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(ends[1], buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            answered.append(buffer, static_cast<std::size_t>(got));
        }
    });
    {
        gdb_server::Connection connection(ends[0]);
        std::ostringstream log;
        // No reverse execution: the board goes on from one input to the next, which a replay
        // from the kept states could not meet again (the refusal is what the packets get).
        const gdb_server::RunPlan plan{board.board.clock.now() + kCyclesPerInput,
                                       {},
                                       "the board goes on from one input to the next"};
        gdb_server::serve(connection, *board.emulator, board.board, plan, log);
    }
    client.join();
    ::close(ends[1]);

    gdb_server::PacketReader reader;
    std::vector<gdb_server::PacketReader::Event> events;
    reader.feed(answered, events);
    for (const auto& event : events) {
        fuzz::check(event.kind != gdb_server::PacketReader::Event::Kind::BadPacket,
                    "every answer is a well-framed packet");
        if (event.kind == gdb_server::PacketReader::Event::Kind::Packet) {
            fuzz::check(event.payload.size() <= gdb_server::kMaxPacketSize,
                        "every answer is within the advertised size");
        }
    }
    return 0;
}
