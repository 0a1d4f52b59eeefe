#include "sim/trace/vcd_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/board/board.hpp"
#include "sim/board/board_trace.hpp"
#include "tests/support/display_bus_driver.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::DisplayBusDriver;

std::vector<std::string> lines_of(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Lines after "$enddefinitions $end".
std::vector<std::string> body_of(const std::vector<std::string>& lines) {
    const auto end = std::find(lines.begin(), lines.end(), "$enddefinitions $end");
    return end == lines.end() ? std::vector<std::string>{}
                              : std::vector<std::string>(end + 1, lines.end());
}

std::string ns_text(std::uint64_t cycle) {  // 62.5 ns per cycle at 16 MHz
    return "#" + std::to_string(cycle * 625 / 10);
}

// A dump that ends with its last change closes with a stamp 1 us (16 cycles) after it.
constexpr std::uint64_t kClosingHoldCycles = 16;

constexpr sim::WireSet kDisplayWires = 0x1FFF;  // PG0..PG7, PK0..PK3, PA6

class VcdWriterTest : public ::testing::Test {
  protected:
    sim::Board board;
    DisplayBusDriver bus{board};
    fs::path dir = fs::path(::testing::TempDir()) /
                   ("vcd_writer_" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::path file = dir / "trace" / "bus.vcd";
    std::unique_ptr<sim::VcdWriter> vcd;
    std::unique_ptr<sim::BoardTrace> connection;

    void SetUp() override {
        bus.power_up();  // lines idle: data 0x00, PK0..PK3 high, PA6 high
        fs::remove_all(dir);
        std::string error;
        vcd = sim::VcdWriter::open(file.string(), board.clock, kDisplayWires, {}, &error);
        ASSERT_NE(vcd, nullptr) << error;
        connection = std::make_unique<sim::BoardTrace>(board, *vcd, kDisplayWires);
    }
    void TearDown() override {
        connection.reset();
        vcd.reset();
        fs::remove_all(dir);
    }
};

TEST_F(VcdWriterTest, HeaderDeclaresThirteenWiresAndDumpsTheLevelsAtAttachTime) {
    const std::uint64_t attached = board.clock.now();
    ASSERT_TRUE(vcd->close());
    const std::vector<std::string> lines = lines_of(file);
    for (const char* needed : {"$date", "$version", "$timescale 1ns $end",
                               "$scope module display_bus $end", "$upscope $end"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), needed), lines.end()) << needed;
    }
    std::vector<std::string> vars;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(vars),
                 [](const std::string& l) { return l.rfind("$var ", 0) == 0; });
    const std::vector<std::string> expected_vars = {
        "$var wire 1 ! PG0 $end", "$var wire 1 \" PG1 $end", "$var wire 1 # PG2 $end",
        "$var wire 1 $ PG3 $end", "$var wire 1 % PG4 $end",  "$var wire 1 & PG5 $end",
        "$var wire 1 ' PG6 $end", "$var wire 1 ( PG7 $end",  "$var wire 1 ) PK0 $end",
        "$var wire 1 * PK1 $end", "$var wire 1 + PK2 $end",  "$var wire 1 , PK3 $end",
        "$var wire 1 - PA6 $end"};
    EXPECT_EQ(vars, expected_vars);

    const std::vector<std::string> expected_body = {ns_text(attached),
                                                    "$dumpvars",
                                                    "0!",
                                                    "0\"",
                                                    "0#",
                                                    "0$",
                                                    "0%",
                                                    "0&",
                                                    "0'",
                                                    "0(",
                                                    "1)",
                                                    "1*",
                                                    "1+",
                                                    "1,",
                                                    "1-",
                                                    "$end",
                                                    ns_text(attached + kClosingHoldCycles)};
    EXPECT_EQ(body_of(lines), expected_body);
}

TEST_F(VcdWriterTest, ChangesCarryTheirVirtualTimeAndOnlyTheWiresThatMoved) {
    const std::uint64_t start = board.clock.now();
    bus.set_data(0x05);  // PG0 and PG2 rise, one access later
    bus.set_control(DisplayBusDriver::kWrite | DisplayBusDriver::kChipSelect, 0);
    board.port_k.drive_external(0xF0, 0xF0);  // PK4..PK7 are not traced
    bus.set_reset(true);
    ASSERT_TRUE(vcd->close());

    const std::vector<std::string> expected = {
        ns_text(start + sim::Board::kAccessCycles),
        "1!",
        "1#",
        ns_text(start + 2 * sim::Board::kAccessCycles),
        "0)",
        "0,",
        ns_text(start + 3 * sim::Board::kAccessCycles),
        "0-",
        ns_text(start + 3 * sim::Board::kAccessCycles + kClosingHoldCycles)};
    const std::vector<std::string> body = body_of(lines_of(file));
    ASSERT_GT(body.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(body.begin() + 16, body.end()), expected);
    EXPECT_EQ(vcd->changes_written(), 5u);
}

TEST_F(VcdWriterTest, ChangesAtOneTimeAreMergedIntoTheirNetEffect) {
    board.cpu_write(sim::base::GPIO_G + sim::gpio_reg::DIR, 0x00);  // the bus turns to input
    const std::uint64_t turned = board.clock.now();
    // A chip drives the bus several times within the same instant.
    board.port_g.drive_external(0xFF, 0x01);
    board.port_g.drive_external(0xFF, 0x03);
    board.port_g.drive_external(0xFF, 0x02);  // PG0 back to 0: a glitch of no width
    board.clock.advance(16);
    board.port_g.drive_external(0xFF, 0x00);
    ASSERT_TRUE(vcd->close());

    const std::vector<std::string> expected = {ns_text(turned), "1\"", ns_text(turned + 16), "0\"",
                                               ns_text(turned + 16 + kClosingHoldCycles)};
    const std::vector<std::string> body = body_of(lines_of(file));
    ASSERT_GT(body.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(body.begin() + 16, body.end()), expected);
}

TEST_F(VcdWriterTest, AfterCloseChangesAreIgnoredAndCloseRepeatsItsResult) {
    ASSERT_TRUE(vcd->close());
    const auto size = fs::file_size(file);
    bus.set_data(0xFF);
    EXPECT_TRUE(vcd->close());
    EXPECT_EQ(fs::file_size(file), size);
}

// Every dump ends with a time stamp, so that readers keep its last change: at the end of the run,
// at least 1 us after the last change, and never after the window's end. PG0 rises at cycle 32.
TEST(VcdWriterEnd, TheLastTimeStampIsTheRunsEndOrTheWindowsEnd) {
    struct Case {
        const char* name;
        std::uint64_t run_cycles;  // the run's end
        std::uint64_t to_ns;       // the window's end
        const char* last_line;
    };
    const Case cases[] = {
        {"the run goes on after the change", 1600, UINT64_MAX, "#100000"},
        {"the run ends with the change", 32, UINT64_MAX, "#3000"},
        {"the window ends first", 1600, 50000, "#50000"},
        {"the window ends within the hold", 32, 2500, "#2500"},
    };
    const fs::path dir = fs::path(::testing::TempDir()) / "vcd_writer_end";
    fs::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Board board;
        const fs::path file = dir / "end.vcd";
        std::string error;
        auto vcd =
            sim::VcdWriter::open(file.string(), board.clock, kDisplayWires, {0, c.to_ns}, &error);
        ASSERT_NE(vcd, nullptr) << error;
        board.clock.advance(32);
        vcd->edge(sim::Wire::PG0, true, 2000);
        board.clock.advance(c.run_cycles - 32);
        ASSERT_TRUE(vcd->close(&error)) << error;
        const std::vector<std::string> body = body_of(lines_of(file));
        ASSERT_GE(body.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(body.end() - 3, body.end()),
                  (std::vector<std::string>{"#2000", "1!", c.last_line}));
    }
    fs::remove_all(dir);
}

TEST(VcdWriterOpen, UnwritablePathGivesNoWriterAndAMessage) {
    sim::Board board;
    const fs::path dir = fs::path(::testing::TempDir()) / "vcd_writer_unwritable";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "plain_file") << "x";
    for (const fs::path& path : {dir / "plain_file" / "bus.vcd", dir}) {
        SCOPED_TRACE(path.string());
        std::string error;
        EXPECT_EQ(sim::VcdWriter::open(path.string(), board.clock, kDisplayWires, {}, &error),
                  nullptr);
        EXPECT_NE(error.find(dir.filename().string()), std::string::npos) << error;
    }
    fs::remove_all(dir);
}

// The chip selects PD1 and PH4 belong to two groups, ssi1 and timers: each trace declares them
// once, in the scope of the group chosen whole, else in ssi1's.
TEST(VcdWriterScopes, TheChipSelectsGoToTheGroupChosenWhole) {
    struct Case {
        const char* choice;
        const char* scope_of_selects;
    };
    const Case cases[] = {{"ssi1", "ssi1"},
                          {"timers", "timers"},
                          {"ssi1,timers", "ssi1"},
                          {"PD1", "ssi1"},
                          {"PD0,PD1,PH4", "timers"}};
    const fs::path dir = fs::path(::testing::TempDir()) / "vcd_writer_scopes";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        const auto wires = [&] {
            sim::WireSet set = 0;
            std::string names = c.choice;
            for (std::size_t at = 0; at != std::string::npos;) {
                const std::size_t comma = names.find(',', at);
                set |= *sim::wires_named(names.substr(at, comma - at));
                at = comma == std::string::npos ? comma : comma + 1;
            }
            return set;
        }();
        sim::Board board;
        const fs::path file = dir / "scopes.vcd";
        std::string error;
        auto vcd = sim::VcdWriter::open(file.string(), board.clock, wires, {}, &error);
        ASSERT_NE(vcd, nullptr) << error;
        ASSERT_TRUE(vcd->close(&error)) << error;
        std::string scope;
        std::vector<std::string> declared_in;  // the scope of each declaration of PD1 or PH4
        for (const std::string& line : lines_of(file)) {
            if (line.rfind("$scope module ", 0) == 0) {
                scope = line.substr(14, line.find(' ', 14) - 14);
            }
            if (line.find(" PD1_CS_FRAM ") != std::string::npos ||
                line.find(" PH4_CS_FLASH ") != std::string::npos) {
                declared_in.push_back(scope);
            }
        }
        const std::size_t selects = (wires & sim::wire_bit(sim::Wire::PH4)) != 0 ? 2 : 1;
        EXPECT_EQ(declared_in, std::vector<std::string>(selects, c.scope_of_selects));
    }
    fs::remove_all(dir);
}

}  // namespace

// A window that opens late hears the GPIO pins only from its start (so the run before it costs
// what an untraced run does), yet starts with every wire's level there: the data byte set before
// the window, then only the changes inside it.
TEST(VcdWindow, StartsWithTheLevelsTheGpioPinsHoldThereAndTheChangesAfter) {
    sim::Board board;
    DisplayBusDriver bus{board};
    bus.power_up();
    const fs::path file = fs::path(::testing::TempDir()) / "vcd_window_late.vcd";
    const std::uint64_t from = board.clock.now() + 1000;  // cycles
    std::string error;
    auto vcd = sim::VcdWriter::open(file.string(), board.clock, kDisplayWires,
                                    {from * 625 / 10, UINT64_MAX}, &error);
    ASSERT_NE(vcd, nullptr) << error;
    {
        const sim::BoardTrace connection(board, *vcd, kDisplayWires, from);
        bus.set_data(0x81);  // before the window: only its result shows, as the levels at `from`
        board.clock.advance(from - board.clock.now());
        bus.set_data(0x01);  // inside: PG7 falls
        ASSERT_TRUE(vcd->close());
    }
    const std::vector<std::string> body = body_of(lines_of(file));
    ASSERT_GE(body.size(), 18u);
    EXPECT_EQ(body[0], ns_text(from));
    EXPECT_EQ(body[1], "$dumpvars");
    EXPECT_EQ(body[2], "1!") << "PG0 high at the window's start";
    EXPECT_EQ(body[9], "1(") << "PG7 high at the window's start";
    EXPECT_EQ(
        std::vector<std::string>(body.begin() + 16, body.end()),
        (std::vector<std::string>{ns_text(from + sim::Board::kAccessCycles), "0(",
                                  ns_text(from + sim::Board::kAccessCycles + kClosingHoldCycles)}));
}

// Before the window's start the trace hears nothing of the GPIO pins: a run of minutes before a
// late window pays nothing per display bus byte.
TEST(VcdWindow, HearsNoGpioPinBeforeItsStart) {
    struct CountingSink final : sim::WireSink {
        std::vector<std::uint64_t> edges_at;  // ns of each edge heard
        void edge(sim::Wire, bool, std::uint64_t ns) override { edges_at.push_back(ns); }
        void hold(sim::Wire, std::uint64_t) override {}
        void release(sim::Wire) override {}
    };
    sim::Board board;
    DisplayBusDriver bus{board};
    bus.power_up();
    CountingSink sink;
    const std::uint64_t from = board.clock.now() + 1000;
    const sim::BoardTrace connection(board, sink, kDisplayWires, from);
    for (int i = 0; i < 50; ++i) {
        bus.set_data(static_cast<std::uint8_t>(i));
    }
    EXPECT_TRUE(sink.edges_at.empty()) << sink.edges_at.size() << " edges before the window";
    board.clock.advance(from - board.clock.now());
    EXPECT_EQ(sink.edges_at.size(), 13u) << "each display wire's level at the window's start";
    bus.set_data(0xFF);
    EXPECT_GT(sink.edges_at.size(), 13u);
}
