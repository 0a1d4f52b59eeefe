// The emulator's fast-forward of busy waits leaves exactly what executing every pass leaves: the
// same runs made with fast-forward on and off must end in the same registers, flags, program
// counter, SRAM, clock, instruction count, interrupts taken and outputs, and the jump must really
// have been taken where the wait allows it. Hand-made images hold the edge cases (a wait cut by a
// timer interrupt, by a deadline, by a breakpoint, a count of 0, the flags after the loop); the
// real image's operations and runs are compared through opterm-emu, file for file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "sim/board/board.hpp"
#include "tests/support/busy_wait_loops.hpp"
#include "tests/support/command_outcome.hpp"
#include "tests/support/emu_booted_image.hpp"
#include "tests/support/emu_test_image.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"
#include "tests/support/timer0_interrupt.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/lib/emulator/memory_map.hpp"
#include "tools/opterm-emu/commands.hpp"

namespace fast_forward_test {

using namespace emu_test;

constexpr std::uint32_t kCounter = 0x20002100;  // the count-up's variable, above the stack
constexpr std::uint32_t kResults = 0x20002000;  // the timer handler counts its entries here
constexpr std::uint32_t kFlagN = 1u << 31, kFlagZ = 1u << 30, kFlagC = 1u << 29, kFlagV = 1u << 28;

// Everything a run leaves that the jump could get wrong.
struct Snapshot {
    std::vector<std::uint32_t> registers;  // r0..r12, sp, lr, xPSR
    std::uint32_t pc = 0;
    std::uint64_t cycle = 0;
    std::uint64_t instructions = 0;
    std::vector<std::uint8_t> sram;
    std::uint64_t timer_timeouts = 0;
    std::uint64_t timer_entries = 0;  // the timer's interrupts taken
    emulator::RunEnd end = emulator::RunEnd::Fault;
    bool operator==(const Snapshot&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
    out << "end " << static_cast<int>(s.end) << ", pc 0x" << std::hex << s.pc << ", xPSR 0x"
        << s.registers.back() << ", r0 0x" << s.registers[0] << ", r3 0x" << s.registers[3]
        << std::dec << ", cycle " << s.cycle << ", " << s.instructions << " instructions, "
        << s.timer_timeouts << " time-outs, " << s.timer_entries << " interrupts taken";
    return out;
}

Snapshot take(emulator::Emulator& e, const sim::Board& board, emulator::RunEnd end) {
    Snapshot s;
    for (int r = UC_ARM_REG_R0; r <= UC_ARM_REG_R12; ++r) {
        s.registers.push_back(e.cpu().reg(r));
    }
    s.registers.push_back(e.cpu().reg(UC_ARM_REG_SP));
    s.registers.push_back(e.cpu().reg(UC_ARM_REG_LR));
    s.registers.push_back(e.cpu().reg(UC_ARM_REG_XPSR));
    s.pc = e.pc();
    s.cycle = board.clock.now();
    s.instructions = e.instructions();
    s.sram.resize(emulator::memory::kSramSize);
    e.cpu().read(emulator::memory::kSramBase, s.sram);
    s.timer_timeouts = board.timer0.timeouts();
    s.timer_entries = board.nvic.deliveries(sim::Board::kIrqTimer0A);
    s.end = end;
    return s;
}

// The waits: `subs r0, #1 ; bne` called with r0 = count, and the pacing loop's count-up of a
// halfword in RAM up to r1 = limit (ldrh, uxth, cmp, bls to the body; ldrh, adds, uxth, strh, b).
enum class Wait { CountDown, CountUp };

struct WaitImage {
    TestImage image;
    std::uint32_t loop_branch = 0;  // the branch back to the head
    std::uint32_t after = 0;        // where the thread parks once the wait is over
};

// A timer period of 0 leaves the timer off; else timer 0A interrupts every `timer_period` cycles
// and its handler counts its entries at kResults.
WaitImage wait_image(Wait wait, std::uint32_t value, std::uint32_t timer_period = 0) {
    WaitImage w;
    TestImage& image = w.image;
    emit_timer0_handler(image, kResults);

    const CountDownLoop count_down = emit_count_down(image);
    w.loop_branch = count_down.branch;

    image.set_vector(1, image.name("thread"));
    if (timer_period != 0) {
        emit_timer0_start(image, kResults, timer_period);
    }
    if (wait == Wait::CountDown) {
        image.mov32(r0, value);
        image.bl(count_down.head);
        w.after = image.here();
        image.b_self();
        return w;
    }
    const CountUpLoop count_up = emit_count_up(image, kCounter, value);
    w.after = count_up.exit;
    w.loop_branch = count_up.back_branch;
    return w;
}

// A fresh run of the image with fast-forward on or off and the cycle model as asked.
struct WaitRun {
    WaitRun(const TestImage& image, bool fast_forward, bool cycle_model) : booted(image) {
        std::string error;
        EXPECT_TRUE(booted.emulator->set_cycle_model(cycle_model, error)) << error;
        booted.emulator->set_fast_forward(fast_forward);
    }
    emulator::Emulator& e() { return *booted.emulator; }
    Snapshot until(std::uint64_t deadline) {
        return take(e(), *booted.board, e().run_until(deadline));
    }
    Booted booted;
};

struct WaitCase {
    const char* name;
    Wait wait;
    std::uint32_t value;  // the count, or the count-up's limit
    std::uint64_t deadline;
    std::uint32_t timer_period;
    bool finishes;  // the wait ends before the deadline, with the thread parked after it
};

const WaitCase kWaitCases[] = {
    {"count_of_1", Wait::CountDown, 1, 1'000, 0, true},
    {"count_of_2", Wait::CountDown, 2, 1'000, 0, true},
    {"count_of_100000", Wait::CountDown, 100'000, 1'000'000, 0, true},
    // 0 wraps: 2^32 counts, some 13 billion cycles; the deadline cuts it.
    {"count_of_0_cut_by_the_deadline", Wait::CountDown, 0, 20'000'000, 0, false},
    {"count_cut_by_the_deadline", Wait::CountDown, 1'000'000, 1'234'567, 0, false},
    // With a timer the run may end inside its handler: the state is compared, not the loop's end.
    {"count_cut_by_a_timer_every_1000_cycles", Wait::CountDown, 100'000, 1'000'000, 1000, false},
    {"count_cut_by_a_timer_every_50_cycles", Wait::CountDown, 5'000, 1'000'000, 50, false},
    {"count_up_to_100", Wait::CountUp, 100, 100'000, 0, true},
    {"count_up_to_60000", Wait::CountUp, 60'000, 2'000'000, 0, true},
    {"count_up_cut_by_the_deadline", Wait::CountUp, 60'000, 300'001, 0, false},
    {"count_up_cut_by_a_timer", Wait::CountUp, 60'000, 2'000'000, 999, false},
};

class FastForwardWait : public ::testing::TestWithParam<std::tuple<WaitCase, bool>> {};

// With and without the jump, the run ends in the same state; the jump was taken; and the state
// holds what the loop's last instructions set (independent of both runs).
TEST_P(FastForwardWait, LeavesTheStateOfEveryPass) {
    const auto& [c, cycle_model] = GetParam();
    const WaitImage w = wait_image(c.wait, c.value, c.timer_period);
    WaitRun jumped(w.image, true, cycle_model);
    WaitRun stepped(w.image, false, cycle_model);
    const Snapshot a = jumped.until(c.deadline);
    const Snapshot b = stepped.until(c.deadline);
    ASSERT_FALSE(jumped.e().fault()) << jumped.e().fault()->detail;
    EXPECT_EQ(a, b);
    EXPECT_EQ(stepped.e().fast_forwarded_instructions(), 0u);
    if (c.value > 2 || c.value == 0) {
        EXPECT_GT(jumped.e().fast_forwarded_instructions(), 0u) << "the wait was not jumped";
    }
    if (c.timer_period != 0) {
        EXPECT_GT(a.timer_entries, 0u);
    }
    const std::uint32_t flags = a.registers.back() & (kFlagN | kFlagZ | kFlagC | kFlagV);
    if (c.finishes) {
        EXPECT_EQ(a.pc, w.after);
        if (c.wait == Wait::CountDown) {
            EXPECT_EQ(a.registers[0], 0u);
            EXPECT_EQ(flags, kFlagZ | kFlagC) << "subs of 1 from 1";
        } else {
            EXPECT_EQ(a.registers[3], c.value + 1);
            EXPECT_EQ(flags, kFlagC) << "cmp of the limit + 1 with the limit";
        }
    }
    EXPECT_EQ(a.end, emulator::RunEnd::Deadline);
    EXPECT_GE(a.cycle, c.deadline);
}

INSTANTIATE_TEST_SUITE_P(Waits, FastForwardWait,
                         ::testing::Combine(::testing::ValuesIn(kWaitCases), ::testing::Bool()),
                         [](const auto& param_info) {
                             return std::string(std::get<0>(param_info.param).name) +
                                    (std::get<1>(param_info.param) ? "_cycle_model" : "_one_cycle");
                         });

// A run cut by many deadlines inside the wait stops at each in the same state as without the jump,
// and resumes from there alike.
TEST(FastForward, ResumesAfterEachDeadlineAlike) {
    for (const Wait wait : {Wait::CountDown, Wait::CountUp}) {
        const WaitImage w = wait_image(wait, 50'000);
        WaitRun jumped(w.image, true, true);
        WaitRun stepped(w.image, false, true);
        for (std::uint64_t deadline = 1'000; deadline < 800'000; deadline += 77'777) {
            const Snapshot a = jumped.until(deadline);
            ASSERT_EQ(a, stepped.until(deadline)) << "deadline " << deadline;
        }
        EXPECT_GT(jumped.e().fast_forwarded_instructions(), 0u);
    }
}

// Deadlines on consecutive cycles inside a wait: one of each pass's length lands right after a
// jump, with the head of the loop next, where only the jump has set the registers and flags.
TEST(FastForward, StopsOnEachCycleOfAPassAlike) {
    for (const bool cycle_model : {true, false}) {
        for (const Wait wait : {Wait::CountDown, Wait::CountUp}) {
            const WaitImage w = wait_image(wait, 50'000);
            for (std::uint64_t deadline = 100'000; deadline < 100'015; ++deadline) {
                WaitRun jumped(w.image, true, cycle_model);
                WaitRun stepped(w.image, false, cycle_model);
                ASSERT_EQ(jumped.until(deadline), stepped.until(deadline))
                    << "deadline " << deadline << (cycle_model ? ", cycle model" : "");
                EXPECT_GT(jumped.e().fast_forwarded_instructions(), 0u);
            }
        }
    }
}

// A breakpoint on the loop's branch stops every pass, as without the jump; one after the loop stops
// once, at the loop's end, with the jump taken on the way.
TEST(FastForward, StopsAtBreakpointsAsEachPassWould) {
    for (const Wait wait : {Wait::CountDown, Wait::CountUp}) {
        const WaitImage w = wait_image(wait, 3'000);
        WaitRun jumped(w.image, true, true);
        WaitRun stepped(w.image, false, true);
        for (WaitRun* run : {&jumped, &stepped}) {
            ASSERT_TRUE(run->e().add_breakpoint(w.loop_branch));
        }
        for (int stop = 0; stop < 5; ++stop) {
            const Snapshot a = jumped.until(1'000'000);
            EXPECT_EQ(a.end, emulator::RunEnd::DebugStop);
            EXPECT_EQ(a.pc, w.loop_branch);
            ASSERT_EQ(a, stepped.until(1'000'000)) << "stop " << stop;
        }
        EXPECT_EQ(jumped.e().fast_forwarded_instructions(), 0u);
        for (WaitRun* run : {&jumped, &stepped}) {
            run->e().remove_breakpoint(w.loop_branch);
            ASSERT_TRUE(run->e().add_breakpoint(w.after));
        }
        const Snapshot a = jumped.until(1'000'000);
        EXPECT_EQ(a.end, emulator::RunEnd::DebugStop);
        EXPECT_EQ(a.pc, w.after);
        EXPECT_EQ(a, stepped.until(1'000'000));
        EXPECT_GT(jumped.e().fast_forwarded_instructions(), 0u);
    }
}

// The real image: the start-up's waits cut by a deadline inside SysCtlDelay and the pacing loops,
// and operations made of them, leave the same state with the jump and without.
TEST(FastForwardRealImage, CallsEndInTheSameState) {
    const auto& loaded = loaded_target_image();
    ASSERT_TRUE(loaded.elf) << loaded.error;
    struct Call {
        const char* function;
        std::vector<std::uint32_t> arguments;
        std::uint64_t cycles;  // the deadline after the call's start
    };
    const Call calls[] = {
        {"SysCtlDelay(unsigned long)", {0}, 7'654'321},  // 2^32 counts, cut
        {"delay_ms(unsigned long)", {20}, 1'000'000},
        {"Delay_ms(unsigned short)", {30}, 1'000'000},
        {"Delay_ms1(unsigned short)", {500}, 33'333},  // cut
        {"Init_SSI1()", {}, 60'000'000},
    };
    std::vector<Snapshot> after[2];  // with the jump, without
    std::uint64_t jumped = 0;
    for (const bool fast_forward : {true, false}) {
        sim::Board board;
        std::string error;
        auto e = emulator::Emulator::create(board, *loaded.elf, error);
        ASSERT_TRUE(e) << error;
        e->set_fast_forward(fast_forward);
        e->reset();
        const auto main_entry = e->symbols().address_of("main");
        const auto clock_init = e->symbols().address_of("mcu_clock_init()");
        ASSERT_TRUE(main_entry && clock_init);
        ASSERT_EQ(e->run_to(*main_entry & ~1u, 30 * sim::Clock::kHz), emulator::RunEnd::Reached);
        ASSERT_EQ(e->call(*clock_init & ~1u, {}, board.clock.now() + sim::Clock::kHz),
                  emulator::RunEnd::Returned);
        for (const Call& call : calls) {
            const auto entry = e->symbols().address_of(call.function);
            ASSERT_TRUE(entry) << call.function;
            const emulator::RunEnd end =
                e->call(*entry & ~1u, call.arguments, board.clock.now() + call.cycles);
            after[fast_forward ? 0 : 1].push_back(take(*e, board, end));
        }
        if (fast_forward) {
            jumped = e->fast_forwarded_instructions();
        }
    }
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        EXPECT_EQ(after[0][i], after[1][i]) << calls[i].function;
    }
    EXPECT_GT(jumped, 0u);
}

// opterm-emu's outputs with and without --no-fast-forward: the lines it prints (but the wall
// time) and every file, byte for byte: the panel, the memory images, the trace of the board's
// wires.
TEST(FastForwardRealImage, OptermEmuWritesTheSameOutputs) {
    const std::string elf = target_image();
    ASSERT_TRUE(target_image_present(elf));
    struct Command {
        const char* name;
        std::vector<std::string> args;  // {} stands for the output folder's files, added below
    };
    const Command commands[] = {
        {"start-up", {"run", elf, "--seconds", "18.5"}},
        {"calls",
         {"call", elf, "delay_ms", "100", ",", "Delay_ms", "50", ",", "Init_SSI1", ",",
          "erase_memory_winbond", "0x1000", "0x20", ",", "display_init", ",", "TFT_Init"}},
    };
    const std::regex wall(R"( in [0-9.]+ s wall)");
    for (const Command& command : commands) {
        test_support::ScratchFolder dir(std::string("fast_forward_") + command.name);
        std::string printed[2];
        for (const bool fast_forward : {true, false}) {
            const std::string tag = fast_forward ? "on" : "off";
            std::vector<std::string> args = command.args;
            for (const char* output : {"--png", "--vcd", "--fram-image", "--flash-image"}) {
                args.push_back(output);
                args.push_back((dir / (tag + output)).string());
            }
            if (!fast_forward) {
                args.push_back("--no-fast-forward");
            }
            const auto outcome = test_support::run_command(opterm_emu::run_main, args);
            ASSERT_EQ(outcome.status, 0) << command.name << ": " << outcome.err;
            const std::regex file_names(dir.path().string() + "/" + tag);
            printed[fast_forward ? 0 : 1] =
                std::regex_replace(std::regex_replace(outcome.out, wall, ""), file_names, "");
        }
        EXPECT_EQ(printed[0], printed[1]) << command.name;
        for (const char* output : {"--png", "--vcd", "--fram-image", "--flash-image"}) {
            const auto on = test_support::file_bytes(dir / (std::string("on") + output));
            EXPECT_FALSE(on.empty()) << command.name << " " << output;
            EXPECT_TRUE(on == test_support::file_bytes(dir / (std::string("off") + output)))
                << command.name << ": " << output << " differs";
        }
    }
}

}  // namespace fast_forward_test
