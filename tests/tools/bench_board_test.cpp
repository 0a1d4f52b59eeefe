// The bench board in both runners: runs held and resumed at any instant as if never held, calls
// between the firmware's steps, inputs fed at their times, the buses' transactions since a mark,
// and each refusal one error of its kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/spi_memory_commands.hpp"
#include "tests/support/target_image.hpp"
#include "tools/lib/bench/bench_board.hpp"
#include "tools/lib/bench/bench_error.hpp"
#include "tools/opterm-emu/bench_image_processor.hpp"
#include "tools/opterm-sim/bench_host_processor.hpp"

namespace {

using bench::BenchBoard;
using bench::ErrorKind;

// The start-up waits 10 s, then 1 s, then the display's steps: the main loop runs from 18 s.
constexpr double kMainLoop = 18.5;

struct Runner {
    const char* name;
    std::function<std::unique_ptr<bench::BenchProcessor>()> make;
};

std::vector<Runner> runners() {
    return {
        {"sim", [] { return opterm_sim::make_bench_host_processor(); }},
        {"emu", [] { return opterm_emu::make_bench_image_processor(emu_test::target_image()); }}};
}

std::unique_ptr<BenchBoard> board_of(const Runner& runner, const bench::BoardSetup& setup = {}) {
    return std::make_unique<BenchBoard>(runner.make(), setup);
}

ErrorKind kind_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const bench::BenchError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no error";
    return ErrorKind::File;
}

TEST(BenchBoard, ARunHeldInManyStepsEndsAsARunInOne) {
    ASSERT_TRUE(emu_test::target_image_present(emu_test::target_image()));
    for (const Runner& runner : runners()) {
        SCOPED_TRACE(runner.name);
        std::vector<std::uint8_t> panel;
        std::uint64_t writes = 0;
        std::uint64_t end = 0;
        {
            const auto whole = board_of(runner);
            whole->run_for(kMainLoop + 1);
            panel = whole->panel_rgb();
            writes = whole->board().display.stats().register_writes;
            end = whole->board().clock.now();
        }
        // The run ends at the first instant the processor reaches at or after its end.
        EXPECT_GE(end, sim::Clock::cycles_from_seconds(kMainLoop + 1));
        EXPECT_LT(end, sim::Clock::cycles_from_seconds(kMainLoop + 1) + 100);
        const auto stepped = board_of(runner);
        for (int step = 0; step < 195; ++step) {
            stepped->run_for(0.1);
        }
        EXPECT_EQ(stepped->board().clock.now(), end);
        EXPECT_EQ(stepped->board().display.stats().register_writes, writes);
        EXPECT_TRUE(stepped->panel_rgb() == panel);
    }
}

TEST(BenchBoard, ACallBetweenStepsLeavesTheFirmwareRunningAsItStood) {
    for (const Runner& runner : runners()) {
        SCOPED_TRACE(runner.name);
        const auto b = board_of(runner);
        b->run_for(kMainLoop);
        const std::uint32_t bcd59 = 0x59;
        EXPECT_EQ(b->call("bcd2bin", std::vector<std::uint32_t>{bcd59}), 59u);
        b->run_for(2.0);
        b->settle();
        // The main loop goes on: it shows the clock chip's seconds, read after the call.
        EXPECT_EQ(b->variable("rtc_sec"), b->clock_time().second);
        const auto text = b->variable_bytes("temp_char");
        const std::string seconds{static_cast<char>(text[0]), static_cast<char>(text[1])};
        EXPECT_EQ(std::stoul(seconds), b->clock_time().second);
    }
}

TEST(BenchBoard, AFramWriteIsItsThreeCommandsOnTheBusSinceTheMark) {
    for (const Runner& runner : runners()) {
        SCOPED_TRACE(runner.name);
        const auto b = board_of(runner);
        b->call("Init_SSI1", {});
        const bench::BusMark mark = b->mark();
        const std::uint64_t selections_before = b->edges("PD1_CS_FRAM", bench::Edge::Rising);
        b->call("write_memory_fram", std::vector<std::uint32_t>{0x1234, 0xA5});
        const bench::BusTransactions t = b->since(mark);
        namespace op = test_support::spi_memory;
        ASSERT_EQ(t.spi.size(), 3u);
        EXPECT_EQ(t.spi[0].chip, "FRAM");
        EXPECT_EQ(t.spi[0].sent, (std::vector<std::uint8_t>{op::kWren}));
        EXPECT_EQ(t.spi[1].sent, (std::vector<std::uint8_t>{op::kWrite, 0x12, 0x34, 0xA5}));
        EXPECT_EQ(t.spi[2].sent, (std::vector<std::uint8_t>{op::kWrdi}));
        EXPECT_EQ(b->read_memory(bench::Memory::Fram, 0x1234, 1), std::vector<std::uint8_t>{0xA5});
        // Each selection ends as its chip select rises.
        EXPECT_EQ(b->edges("PD1", bench::Edge::Rising) - selections_before, 3u);
        EXPECT_EQ(t.lost, 0u);
    }
}

TEST(BenchBoard, UartBytesArriveAtTheirTimeAndTheClockChipCountsTheCalendar) {
    const Runner runner = runners().front();
    const auto b = board_of(runner);
    b->run_for(1.0);
    b->send_uart({0x41}, 1.010);
    b->run_for(0.0105);  // a frame of ten bits at 9600 baud lasts 1.04 ms
    EXPECT_EQ(b->board().uart0.receive_counts().arrived, 0u);
    b->run_for(0.0010);
    EXPECT_EQ(b->board().uart0.receive_counts().arrived, 1u);

    b->set_clock_time({2024, 2, 29, 23, 59, 59});
    b->run_for(1.0);
    const bench::ClockTime t = b->clock_time();
    EXPECT_EQ((std::vector<unsigned>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
              (std::vector<unsigned>{2024, 3, 1, 0, 0, 0}));
}

TEST(BenchBoard, AConditionNeverMetEndsAtItsLimit) {
    const auto b = board_of(runners().front());
    int asked = 0;
    EXPECT_EQ(kind_of([&] { b->run_until([&] { return ++asked > 1000; }, 0.5, 0.1); }),
              ErrorKind::Timeout);
    EXPECT_EQ(b->board().clock.now(), sim::Clock::cycles_from_seconds(0.5));
    EXPECT_EQ(asked, 6);  // at 0 and after each of the five intervals
}

TEST(BenchBoard, EachRefusalIsOneErrorOfItsKindAndChangesNothing) {
    const auto b = board_of(runners().front());
    struct Case {
        const char* name;
        std::function<void()> action;
        ErrorKind kind;
    };
    const std::vector<std::uint32_t> one{1}, two{1, 2}, too_big{0, 256};
    const Case cases[] = {
        {"unknown operation", [&] { b->call("bcd2bim", one); }, ErrorKind::BadName},
        {"wrong arity", [&] { b->call("bcd2bin", two); }, ErrorKind::BadRange},
        {"argument past its type", [&] { b->call("write_memory_fram", too_big); },
         ErrorKind::BadRange},
        {"unknown pin", [&] { b->pin("PX1"); }, ErrorKind::BadName},
        {"unknown fault", [&] { b->fault("rtc-absnt"); }, ErrorKind::BadName},
        {"unknown variable", [&] { b->variable("rx_dat"); }, ErrorKind::BadName},
        {"negative run", [&] { b->run_for(-1); }, ErrorKind::BadRange},
        {"run past a day", [&] { b->run_for(1e9); }, ErrorKind::BadRange},
        {"beyond the flash", [&] { b->read_memory(bench::Memory::Flash, 0x3FFFFF, 2); },
         ErrorKind::BadRange},
        {"no such date",
         [&] {
             b->set_clock_time({2023, 2, 29, 0, 0, 0});
         },
         ErrorKind::BadRange},
        {"region off the panel",
         [&] {
             b->panel_text({230, 0, 20, 10});
         },
         ErrorKind::BadRange},
        {"image of the wrong size", [&] { b->load_image(bench::Memory::Fram, "/dev/null"); },
         ErrorKind::BadRange},
        {"unknown trace group", [&] { b->start_trace("/tmp/never.vcd", "i2c9"); },
         ErrorKind::BadName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kind_of(c.action), c.kind);
    }
    EXPECT_EQ(b->now(), 0.0);
    EXPECT_FALSE(b->tracing());
}

TEST(BenchBoard, OneHostBuiltBoardAtATime) {
    {
        const auto first = board_of(runners().front());
        EXPECT_EQ(kind_of([] { board_of(runners().front()); }), ErrorKind::BoardInUse);
        first->run_for(0.5);
        // Boards in the emulator are their own.
        const auto image = board_of(runners().back());
        image->run_for(0.5);
    }
    const auto again = board_of(runners().front());
    again->run_for(kMainLoop);
    EXPECT_GT(again->board().display.stats().register_writes, 0u);
}

}  // namespace
