// Interrupts raised on the simulated board enter the emulated image through its own vector table,
// as the Cortex-M4 enters them: the frame of the interrupted code on the stack (8-byte aligned,
// with the floating-point registers while the code uses the unit), LR = EXC_RETURN, and everything
// back after the handler's return; PRIMASK (cpsid/cpsie) holds an interrupt off until it opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "sim/board/board.hpp"
#include "tests/support/emu_booted_image.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/emulator/emulator.hpp"

namespace {

using namespace emu_test;

constexpr std::uint32_t kResults = 0x20002000;  // SRAM above the stack, where the code reports
constexpr std::uint32_t kEn0 = 0xE000E100;
constexpr std::uint32_t kPend0 = 0xE000E200;
constexpr unsigned kInput = 1;  // GPIO port B: no board model raises it
constexpr unsigned kVector = kInput + 16;

// Results at kResults, by offset.
enum Result : std::uint32_t {
    kHandlerLr = 0,
    kHandlerSp = 4,
    kEntries = 8,
    kEntriesWhileMasked = 12,
    kR0After = 16,
    kR1After = 20,
    kR2After = 24,
    kR12After = 28,
    kSpAfter = 32,
    kS0After = 36,
};

enum class Prelude { None, MisalignedStack, FloatingPoint };

// The handler records LR and SP, counts its entries and clobbers every register that the frame
// saves (R0-R3, R12, and S0 when the interrupted code used the FPU).
std::uint32_t emit_handler(TestImage& image, bool clobber_s0) {
    const std::uint32_t handler = image.name("irq_handler");
    image.mov32(r3, kResults);
    image.mov(r2, lr);
    image.str(r2, r3, kHandlerLr);
    image.mov(r2, sp);
    image.str(r2, r3, kHandlerSp);
    image.ldr(r2, r3, kEntries);
    image.adds(r2, 1);
    image.str(r2, r3, kEntries);
    image.movs(r0, 0xEE);
    image.movs(r1, 0xEE);
    image.mov(r12, r0);
    if (clobber_s0) {
        image.vmov_s0_from(r0);
    }
    image.bx(lr);
    return handler;
}

// The interrupted code: enables the input, pends it with PRIMASK set, loads known values, opens the
// mask, and after the handler stores what it finds. Returns the address the interrupt returns to.
std::uint32_t emit_thread(TestImage& image, Prelude prelude) {
    image.set_vector(1, image.name("thread"));
    image.mov32(r3, kResults);
    image.movs(r2, 0);
    image.str(r2, r3, kEntries);
    image.mov32(r1, kEn0);
    image.movs(r0, 1 << kInput);
    image.str(r0, r1);
    image.cpsid_i();
    image.mov32(r1, kPend0);
    image.str(r0, r1);
    image.nop();
    image.ldr(r2, r3, kEntries);
    image.str(r2, r3, kEntriesWhileMasked);
    if (prelude == Prelude::MisalignedStack) {
        image.sub_sp_4();
    } else if (prelude == Prelude::FloatingPoint) {
        image.mov32(r0, 0x3F800000);  // 1.0f
        image.vmov_s0_from(r0);
    }
    image.movs(r0, 0x11);
    image.movs(r1, 0x22);
    image.movs(r2, 0x44);
    image.mov(r12, r2);
    image.movs(r2, 0x33);
    image.cpsie_i();
    const std::uint32_t resume = image.here();
    image.str(r0, r3, kR0After);
    image.str(r1, r3, kR1After);
    image.str(r2, r3, kR2After);
    image.mov(r0, r12);
    image.str(r0, r3, kR12After);
    image.mov(r0, sp);
    image.str(r0, r3, kSpAfter);
    if (prelude == Prelude::FloatingPoint) {
        image.vmov_from_s0(r0);
        image.str(r0, r3, kS0After);
    }
    image.b_self();
    return resume;
}

struct EntryCase {
    const char* name;
    Prelude prelude;
    std::uint32_t exc_return;
    std::uint32_t frame;     // the stack pointer inside the handler
    std::uint32_t sp_after;  // the interrupted code's stack pointer
    bool aligner;            // xPSR bit 9 in the frame
};
// Cases print by name in test reports.
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

const EntryCase kEntryCases[] = {
    // 0x200017A0 - 32: eight words.
    {"BasicFrame", Prelude::None, 0xFFFFFFF9, 0x20001780, 0x200017A0, false},
    // 0x2000179C - 32 = 0x2000177C, aligned down to 8 bytes with an aligner word.
    {"StackOffItsEightBytes", Prelude::MisalignedStack, 0xFFFFFFF9, 0x20001778, 0x2000179C, true},
    // 0x200017A0 - 104: 26 words with S0-S15 and FPSCR.
    {"FloatingPointContext", Prelude::FloatingPoint, 0xFFFFFFE9, 0x20001738, 0x200017A0, false},
};

class InterruptEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(InterruptEntry, PushesTheFrameAndRestoresTheInterruptedCode) {
    const EntryCase& c = GetParam();
    TestImage image;
    image.set_vector(kVector, emit_handler(image, c.prelude == Prelude::FloatingPoint));
    const std::uint32_t resume = emit_thread(image, c.prelude);
    Booted run(image);

    EXPECT_EQ(run.emulator->run_until(5000), emulator::RunEnd::Deadline);
    ASSERT_FALSE(run.emulator->fault()) << run.emulator->fault()->detail;

    EXPECT_EQ(run.word(kResults + kEntriesWhileMasked), 0u) << "PRIMASK held the interrupt off";
    EXPECT_EQ(run.word(kResults + kEntries), 1u);
    EXPECT_EQ(run.board->nvic.deliveries(kInput), 1u);
    EXPECT_EQ(run.word(kResults + kHandlerLr), c.exc_return);
    EXPECT_EQ(run.word(kResults + kHandlerSp), c.frame);

    // The frame, as the handler found it: R0-R3, R12, LR, return address, xPSR.
    EXPECT_EQ(run.word(c.frame + 0x00), 0x11u);
    EXPECT_EQ(run.word(c.frame + 0x04), 0x22u);
    EXPECT_EQ(run.word(c.frame + 0x08), 0x33u);
    EXPECT_EQ(run.word(c.frame + 0x0C), kResults);
    EXPECT_EQ(run.word(c.frame + 0x10), 0x44u);
    EXPECT_EQ(run.word(c.frame + 0x14), 0xFFFFFFFFu) << "LR as the reset left it";
    EXPECT_EQ(run.word(c.frame + 0x18), resume) << "the instruction after cpsie";
    const std::uint32_t xpsr = run.word(c.frame + 0x1C);
    EXPECT_EQ(xpsr & (1u << 24), 1u << 24) << "Thumb state";
    EXPECT_EQ((xpsr >> 9) & 1u, c.aligner ? 1u : 0u);

    // After the return the interrupted code has its registers and stack back.
    EXPECT_EQ(run.word(kResults + kR0After), 0x11u);
    EXPECT_EQ(run.word(kResults + kR1After), 0x22u);
    EXPECT_EQ(run.word(kResults + kR2After), 0x33u);
    EXPECT_EQ(run.word(kResults + kR12After), 0x44u);
    EXPECT_EQ(run.word(kResults + kSpAfter), c.sp_after);
    if (c.prelude == Prelude::FloatingPoint) {
        EXPECT_EQ(run.word(c.frame + 0x20), 0x3F800000u) << "S0 in the frame";
        EXPECT_EQ(run.word(kResults + kS0After), 0x3F800000u) << "S0 restored";
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, InterruptEntry, ::testing::ValuesIn(kEntryCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(InterruptEntry, ThroughAVectorThatParksIsReportedAsAFaultHandlerReached) {
    TestImage image;  // every handler position holds the parking loop
    image.set_vector(1, image.name("thread"));
    image.mov32(r1, kEn0);
    image.movs(r0, 1 << kInput);
    image.str(r0, r1);
    image.mov32(r1, kPend0);
    image.str(r0, r1);
    image.b_self();
    Booted run(image);

    EXPECT_EQ(run.emulator->run_until(1000), emulator::RunEnd::Fault);
    ASSERT_TRUE(run.emulator->fault());
    EXPECT_EQ(run.emulator->fault()->kind, emulator::FaultKind::FaultHandlerReached);
    EXPECT_EQ(run.emulator->fault()->pc, image.park());
    EXPECT_NE(run.emulator->fault()->detail.find("interrupt input 1 (vector 17)"),
              std::string::npos)
        << run.emulator->fault()->detail;
}

// A board model raises the line: timer 0A, periodic every 1000 cycles, its handler clears the
// time-out. Each time-out enters the handler once.
TEST(InterruptEntry, FollowsATimerOfTheBoard) {
    constexpr std::uint32_t kRcgcTimer = 0x400FE604;
    constexpr std::uint32_t kTimer0 = 0x40030000;
    constexpr std::uint32_t kCfg = 0x000, kTamr = 0x004, kCtl = 0x00C, kImr = 0x018, kIcr = 0x024,
                            kTailr = 0x028;
    constexpr unsigned kTimer0Input = 19;

    TestImage image;
    const std::uint32_t handler = image.name("timer_handler");
    image.mov32(r1, kTimer0 + kIcr);
    image.movs(r0, 1);  // TATO
    image.str(r0, r1);
    image.mov32(r3, kResults);
    image.ldr(r2, r3, kEntries);
    image.adds(r2, 1);
    image.str(r2, r3, kEntries);
    image.bx(lr);
    image.set_vector(kTimer0Input + 16, handler);

    image.set_vector(1, image.name("thread"));
    image.mov32(r3, kResults);
    image.movs(r2, 0);
    image.str(r2, r3, kEntries);
    image.mov32(r1, kRcgcTimer);
    image.movs(r0, 1);
    image.str(r0, r1);
    image.mov32(r1, kTimer0);
    image.movs(r0, 0);
    image.str(r0, r1, kCfg);
    image.movs(r0, 2);  // periodic
    image.str(r0, r1, kTamr);
    image.mov32(r0, 999);
    image.str(r0, r1, kTailr);
    image.movs(r0, 1);  // time-out interrupt
    image.str(r0, r1, kImr);
    image.mov32(r2, kEn0);
    image.mov32(r0, 1u << kTimer0Input);
    image.str(r0, r2);
    image.movs(r0, 1);  // TAEN
    image.str(r0, r1, kCtl);
    image.b_self();
    Booted run(image);

    // Time-outs 1000 cycles apart from a start some 30 cycles in: ten of them by cycle 10500.
    EXPECT_EQ(run.emulator->run_until(10'500), emulator::RunEnd::Deadline);
    ASSERT_FALSE(run.emulator->fault()) << run.emulator->fault()->detail;
    EXPECT_EQ(run.board->timer0.timeouts(), 10u);
    EXPECT_EQ(run.board->nvic.deliveries(kTimer0Input), 10u);
    EXPECT_EQ(run.word(kResults + kEntries), 10u);
}

// The board's SysTick at a 1000-cycle period (reload 999, processor clock, INTEN) enters the
// image's handler at vector position 15, with no enable bit in the interrupt controller. The
// handler reads the cycle counter (the data watchpoint and trace unit, routed to the board as
// well): consecutive entries lie exactly one period apart.
TEST(InterruptEntry, FollowsTheSysTickAtPosition15) {
    constexpr std::uint32_t kDemcr = 0xE000EDFC;
    constexpr std::uint32_t kTrcena = 1u << 24;
    constexpr std::uint32_t kDwt = 0xE0001000;      // DWT_CTRL; DWT_CYCCNT at + 4
    constexpr std::uint32_t kSysTick = 0xE000E010;  // STCTRL; STRELOAD at + 4, STCURRENT at + 8
    constexpr std::uint32_t kLast = 40;    // results: the cycle counter at the latest entry
    constexpr std::uint32_t kPeriod = 44;  // and its difference from the entry before
    constexpr unsigned kSysTickPosition = 15;

    TestImage image;
    const std::uint32_t handler = image.name("systick_handler");
    image.mov32(r3, kResults);
    image.mov32(r1, kDwt);
    image.ldr(r0, r1, 4);
    image.ldr(r2, r3, kLast);
    image.str(r0, r3, kLast);
    image.half(0x1A82);  // subs r2, r0, r2
    image.str(r2, r3, kPeriod);
    image.ldr(r2, r3, kEntries);
    image.adds(r2, 1);
    image.str(r2, r3, kEntries);
    image.bx(lr);
    image.set_vector(kSysTickPosition, handler);

    image.set_vector(1, image.name("thread"));
    image.mov32(r3, kResults);
    image.movs(r2, 0);
    image.str(r2, r3, kEntries);
    image.mov32(r1, kDemcr);
    image.mov32(r0, kTrcena);
    image.str(r0, r1);
    image.mov32(r1, kDwt);
    image.movs(r0, 1);  // CYCCNTENA
    image.str(r0, r1);
    image.mov32(r1, kSysTick);
    image.mov32(r0, 999);
    image.str(r0, r1, 4);
    image.movs(r0, 0);
    image.str(r0, r1, 8);
    image.movs(r0, 7);  // ENABLE, INTEN, CLK_SRC = processor clock
    image.str(r0, r1);
    image.b_self();
    Booted run(image);

    // Wraps 1000 cycles apart from a start some 40 cycles in: ten of them by cycle 10500.
    EXPECT_EQ(run.emulator->run_until(10'500), emulator::RunEnd::Deadline);
    ASSERT_FALSE(run.emulator->fault()) << run.emulator->fault()->detail;
    EXPECT_EQ(run.board->nvic.systick_deliveries(), 10u);
    EXPECT_EQ(run.word(kResults + kEntries), 10u);
    EXPECT_EQ(run.word(kResults + kPeriod), 1000u);
    EXPECT_EQ(run.board->bus.counters().refused(), 0u);
}

}  // namespace
