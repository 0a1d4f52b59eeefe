// The GDB server against clients that break the rules, each a client of our own on 127.0.0.1: a
// packet that never ends or expands past the advertised size, a second client, a client that does
// not read what it is sent, more watchpoints than the chip has, a monitor command naming a file
// that is no picture. The server stays within its bounds and the board's run goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/gdb_client.hpp"
#include "tests/support/gdb_raw_client.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/gdb_server/connection.hpp"
#include "tools/lib/gdb_server/packet.hpp"

namespace {

namespace fs = std::filesystem;
using gdb_server::PacketReader;
using test_support::HeldEmulator;
using test_support::RawClient;

std::vector<PacketReader::Event::Kind> kinds_of(const std::vector<PacketReader::Event>& events) {
    std::vector<PacketReader::Event::Kind> kinds;
    for (const auto& event : events) {
        kinds.push_back(event.kind);
    }
    return kinds;
}

// A packet past the advertised size is one bad packet, however long it goes on (its bytes are
// dropped as they come), and the stream goes on with the next one; a run-length expansion counts
// against the size the same way.
TEST(GdbPacketBounds, AnOverlongOrOverExpandingPacketIsOneBadPacket) {
    PacketReader reader;
    std::vector<PacketReader::Event> events;
    reader.feed("$", events);
    const std::string megabyte(1 << 20, 'a');
    for (int i = 0; i < 8; ++i) {
        reader.feed(megabyte, events);
    }
    EXPECT_TRUE(events.empty()) << "nothing until the packet's end";
    reader.feed("#00", events);
    reader.feed(gdb_server::frame("?"), events);
    EXPECT_EQ(kinds_of(events), (std::vector{PacketReader::Event::Kind::BadPacket,
                                             PacketReader::Event::Kind::Packet}));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].payload, "?");

    // Each "*~" repeats the byte before it 97 times: 200 of them ask for 19,400 bytes.
    std::string runs = "a";
    for (int i = 0; i < 200; ++i) {
        runs += "a*~";
    }
    EXPECT_FALSE(gdb_server::decode_payload(runs));
    EXPECT_EQ(gdb_server::decode_payload("a*~")->size(), 98u) << "a run within the size";
}

// A flood of acknowledgements and interrupt bytes between packets is kept as what it means, one
// pending interrupt, with the packet after it read as usual.
TEST(GdbConnectionBounds, AFloodOfSignalsIsOnePendingInterrupt) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    gdb_server::Connection connection(ends[0]);
    // Written in pieces the socket takes at once, each read by the connection before the next.
    const std::string acknowledgements(4000, '+');
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(::write(ends[1], acknowledgements.data(), acknowledgements.size()),
                  static_cast<ssize_t>(acknowledgements.size()));
        EXPECT_FALSE(connection.interrupt_waiting());
    }
    const std::string interrupts = "\x03-\x03+\x03";
    ASSERT_EQ(::write(ends[1], interrupts.data(), interrupts.size()),
              static_cast<ssize_t>(interrupts.size()));
    const std::string packet = gdb_server::frame("?");
    ASSERT_EQ(::write(ends[1], packet.data(), packet.size()), static_cast<ssize_t>(packet.size()));
    EXPECT_TRUE(connection.interrupt_waiting());
    EXPECT_FALSE(connection.interrupt_waiting()) << "three interrupt bytes are one interrupt";
    const auto next = connection.next();
    EXPECT_EQ(next.kind, gdb_server::Connection::Incoming::Kind::Packet);
    EXPECT_EQ(next.payload, "?");
    ::close(ends[1]);
}

class GdbBounds : public emu_test::TargetImageTest {
  protected:
    static int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// While one client is served, a second is told that one is attached and closed; once the first
// detaches (the run going on alone), a new client is served, the image held where the run stood.
TEST_F(GdbBounds, OneClientAtATimeAndAnotherAfterTheFirstLeaves) {
    test_support::ScratchFolder folder{"opterm-gdb-one-client"};
    HeldEmulator emulator(folder.path(), {"run", image_path(), "--seconds", "120", "--png",
                                          (folder / "p.png").string()});
    ASSERT_FALSE(emulator.port().empty()) << emulator.announced();
    RawClient first(emulator.port());
    ASSERT_TRUE(first.connected());
    first.send_packet("?");
    EXPECT_TRUE(first.next_reply().starts_with("T05"));

    RawClient second(emulator.port());
    ASSERT_TRUE(second.connected());
    second.send_packet("qSupported");
    first.send_packet("g");  // the served client goes on meanwhile
    EXPECT_FALSE(first.next_reply().empty());
    EXPECT_EQ(second.next_reply(), "E.another debugger is attached; one at a time");
    EXPECT_EQ(second.next_reply(), "") << "closed after the refusal";

    first.send_packet("D");
    EXPECT_EQ(first.next_reply(), "OK");
    RawClient third(emulator.port());
    ASSERT_TRUE(third.connected());
    third.send_packet("?");
    EXPECT_TRUE(third.next_reply().starts_with("T")) << "held where the run stands";
    third.send_packet("k");
    EXPECT_EQ(exit_status(emulator.wait()), 130) << emulator.err();
    EXPECT_NE(emulator.err().find("opterm-emu: GDB attached again"), std::string::npos)
        << emulator.err();
}

// A client that asks and asks but reads nothing fills the socket's buffers: SIGTERM still ends
// the process at once, with the run's summary and picture.
TEST_F(GdbBounds, ASignalEndsTheServerWhileItsClientDoesNotRead) {
    test_support::ScratchFolder folder{"opterm-gdb-no-reader"};
    HeldEmulator emulator(folder.path(), {"run", image_path(), "--seconds", "120", "--png",
                                          (folder / "p.png").string()});
    ASSERT_FALSE(emulator.port().empty()) << emulator.announced();
    RawClient client(emulator.port());
    ASSERT_TRUE(client.connected());
    client.send_packet("QStartNoAckMode");
    EXPECT_EQ(client.next_reply(), "OK");
    // Memory reads of 8 KB answers, sent for as long as the socket takes them; none is read.
    std::string request;
    {
        unsigned sum = 0;
        for (const char c : std::string("m20000000,1000")) {
            sum += static_cast<unsigned char>(c);
        }
        char tail[4];
        std::snprintf(tail, sizeof tail, "#%02x", sum & 0xFFu);
        request = "$m20000000,1000" + std::string(tail);
    }
    const auto flooding_until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < flooding_until) {
        client.send_without_waiting(request);
    }
    const auto signalled = std::chrono::steady_clock::now();
    emulator.signal(SIGTERM);
    const int status = emulator.wait();
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_EQ(exit_status(status), 130) << emulator.err();
    EXPECT_LT(took, std::chrono::seconds(3)) << "the server waited on its client";
    EXPECT_TRUE(fs::exists(folder / "p.png"));
}

// Four watchpoints, as the Cortex-M4 has comparators, and 64 breakpoints: one more of either is
// refused (E01) and the others stay; a monitor panel onto a file that is no picture, or into a
// folder that does not exist, is refused and changes nothing.
TEST_F(GdbBounds, PointsAreLimitedAndThePanelWritesOnlyPictures) {
    test_support::ScratchFolder folder{"opterm-gdb-limits"};
    HeldEmulator emulator(folder.path(), {"run", image_path(), "--seconds", "1", "--png",
                                          (folder / "p.png").string()});
    ASSERT_FALSE(emulator.port().empty()) << emulator.announced();
    RawClient client(emulator.port());
    ASSERT_TRUE(client.connected());
    for (int i = 0; i < 4; ++i) {
        char packet[32];
        std::snprintf(packet, sizeof packet, "Z2,%x,4", 0x20001000 + 4 * i);
        client.send_packet(packet);
        EXPECT_EQ(client.next_reply(), "OK") << "watchpoint " << i + 1;
    }
    client.send_packet("Z2,20001020,4");
    EXPECT_EQ(client.next_reply(), "E01") << "a fifth watchpoint";
    client.send_packet("z2,20001000,4");
    EXPECT_EQ(client.next_reply(), "OK");
    client.send_packet("Z2,20001020,4");
    EXPECT_EQ(client.next_reply(), "OK") << "in the place of one removed";
    for (int i = 0; i < 64; ++i) {
        char packet[32];
        std::snprintf(packet, sizeof packet, "Z0,%x,2", 0x1000 + 2 * i);
        client.send_packet(packet);
        EXPECT_EQ(client.next_reply(), "OK") << "breakpoint " << i + 1;
    }
    client.send_packet("Z0,2000,2");
    EXPECT_EQ(client.next_reply(), "E01") << "a 65th breakpoint";

    const fs::path notes = folder / "notes.png";
    test_support::write_file_bytes(notes, {'n', 'o', 't', 'e', 's'});
    const fs::path missing = folder / "new" / "panel.png";
    for (const fs::path& target : {notes, missing}) {
        const std::string command = "panel " + target.string();
        client.send_packet("qRcmd," + gdb_server::hex_encode(command));
        EXPECT_EQ(client.next_reply(), "E01") << target;
    }
    EXPECT_EQ(test_support::file_bytes(notes),
              (std::vector<std::uint8_t>{'n', 'o', 't', 'e', 's'}));
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    const fs::path picture = folder / "panel.png";
    client.send_packet("qRcmd," + gdb_server::hex_encode("panel " + picture.string()));
    EXPECT_EQ(client.next_reply(), "OK");
    client.send_packet("qRcmd," + gdb_server::hex_encode("panel " + picture.string()));
    EXPECT_EQ(client.next_reply(), "OK") << "over a picture of its own";
    client.send_packet("k");
    emulator.wait();
}

}  // namespace
