// `opterm-emu call` on hand-made images: arguments past the fourth on the stack as the procedure
// call standard places them, the start-up up to main and mcu_clock_init before the first operation,
// each operation entered by its symbol with its result narrowed to its type, a fault that ends the
// run with status 3 and its report, and command lines refused before anything runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/board/board.hpp"
#include "tests/support/call_session.hpp"
#include "tests/support/emu_test_image.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/opterm-emu/commands.hpp"

namespace {

using namespace emu_test;
namespace fs = std::filesystem;

// Encodings the test image has no emitter for (ARMv7-M Thumb).
void ldr_from_sp(TestImage& image, Reg rt, unsigned offset) {  // ldr rt, [sp, #offset]
    image.half(static_cast<std::uint16_t>(0x9800 | rt << 8 | offset / 4));
}
void lsls_2(TestImage& image, Reg rd) {  // lsls rd, rd, #2
    image.half(static_cast<std::uint16_t>(0x0080 | rd << 3 | rd));
}
void ldr_indexed(TestImage& image, Reg rt, Reg rn, Reg rm) {  // ldr rt, [rn, rm]
    image.half(static_cast<std::uint16_t>(0x5800 | rm << 6 | rn << 3 | rt));
}
void push_r4(TestImage& image) {
    image.half(0xB410);
}  // push {r4}
void pop_r4(TestImage& image) {
    image.half(0xBC10);
}  // pop {r4}

TEST(EmulatorCallArguments, PastTheFourthGoOnTheStackFromAnAlignedStackPointer) {
    TestImage image;
    image.name("fourth");  // mov r0, r3 ; bx lr
    image.mov(r0, r3);
    image.bx(lr);
    image.name("fifth");  // ldr r0, [sp] ; bx lr
    ldr_from_sp(image, r0, 0);
    image.bx(lr);
    image.name("sixth");  // ldr r0, [sp, #4] ; bx lr
    ldr_from_sp(image, r0, 4);
    image.bx(lr);
    image.name("stack_pointer");  // mov r0, sp ; bx lr
    image.mov(r0, sp);
    image.bx(lr);

    struct Case {
        const char* name;
        const char* function;
        std::vector<std::uint32_t> arguments;
        std::uint32_t caller_sp;
        std::uint32_t r0;  // what the function sees
    };
    const Case cases[] = {
        {"the fourth stays in r3", "fourth", {1, 2, 3, 0x44, 0x55}, kStackTop, 0x44},
        {"the fifth at the stack pointer",
         "fifth",
         {1, 2, 3, 4, 0xCAFE0005},
         kStackTop,
         0xCAFE0005},
        {"the sixth one word above", "sixth", {1, 2, 3, 4, 5, 0x66}, kStackTop, 0x66},
        {"one stacked word takes an aligned pair",
         "stack_pointer",
         {1, 2, 3, 4, 5},
         kStackTop,
         kStackTop - 8},
        {"two stacked words fill the pair",
         "stack_pointer",
         {1, 2, 3, 4, 5, 6},
         kStackTop,
         kStackTop - 8},
        {"three take two pairs", "stack_pointer", {1, 2, 3, 4, 5, 6, 7}, kStackTop, kStackTop - 16},
        {"four arguments use no stack", "stack_pointer", {1, 2, 3, 4}, kStackTop, kStackTop},
        {"a caller's stack pointer off the pair is aligned down",
         "stack_pointer",
         {},
         kStackTop - 4,
         kStackTop - 8},
        {"and stacked words below that", "fifth", {1, 2, 3, 4, 0x5A5A}, kStackTop - 4, 0x5A5A},
    };
    std::string error;
    const auto elf = elf::parse_elf(image.elf(), error);
    ASSERT_TRUE(elf) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Board board;
        const auto emulator = emulator::Emulator::create(board, *elf, error);
        ASSERT_TRUE(emulator) << error;
        emulator->reset();
        emulator->cpu().set_reg(UC_ARM_REG_SP, c.caller_sp);
        EXPECT_EQ(emulator->call(*emulator->symbols().address_of(c.function), c.arguments, 1000),
                  emulator::RunEnd::Returned);
        EXPECT_EQ(emulator->cpu().reg(UC_ARM_REG_R0), c.r0);
        EXPECT_EQ(emulator->cpu().reg(UC_ARM_REG_SP), c.caller_sp) << "the caller's stack back";
    }
}

// A word in SRAM well below the stack that the image's routines leave their traces in.
constexpr std::uint32_t kTraces = 0x20000000;

// An image with the start-up, main and a few operations under the firmware's names:
// - ResetISR sets trace word 0 to 1 and falls into main, which spins;
// - mcu_clock_init adds 0x10 to trace word 0;
// - read_1208(n) returns trace word n (a byte result);
// - TFT_IMAGE_WRITE stores its five arguments in trace words 1..5;
// - read_memory_fram and bcd2bin return 0xABCDEF5A (a byte and a word result);
// - write_memory_fram stores to address 0, in flash.
TestImage monitor_image() {
    TestImage image;
    image.set_vector(1, image.name("ResetISR"));
    image.movs(r0, 1);
    image.mov32(r1, kTraces);
    image.str(r0, r1);
    image.name("main");
    image.b_self();

    image.name("mcu_clock_init");
    image.mov32(r1, kTraces);
    image.ldr(r0, r1);
    image.adds(r0, 0x10);
    image.str(r0, r1);
    image.bx(lr);

    image.name("read_1208");
    image.mov32(r1, kTraces);
    lsls_2(image, r0);
    ldr_indexed(image, r0, r1, r0);
    image.bx(lr);

    image.name("TFT_IMAGE_WRITE");
    push_r4(image);
    image.mov32(r4, kTraces + 4);
    image.str(r0, r4, 0);
    image.str(r1, r4, 4);
    image.str(r2, r4, 8);
    image.str(r3, r4, 12);
    ldr_from_sp(image, r0, 4);  // the fifth, above the pushed r4
    image.str(r0, r4, 16);
    pop_r4(image);
    image.bx(lr);

    for (const char* name : {"read_memory_fram", "bcd2bin"}) {
        image.name(name);
        image.mov32(r0, 0xABCDEF5A);
        image.bx(lr);
    }

    image.name("write_memory_fram");
    image.movs(r0, 0);
    image.str(r0, r0);
    image.bx(lr);
    return image;
}

class EmuCallCommand : public test_support::CallCommandTest {
  protected:
    EmuCallCommand() : CallCommandTest(opterm_emu::run_main, "opterm_emu_call") {}
    void SetUp() override { elf = monitor_image().write("opterm_emu_call_monitor.elf"); }

    std::string elf;
};

TEST_F(EmuCallCommand, EntersEachOperationByItsSymbolAfterTheStartUpAndTheClock) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"start-up, then mcu_clock_init, once each", {"read_1208", "0"}, {"read_1208(0) = 0x11"}},
        {"a byte result keeps its byte, a word result its word",
         {"read_memory_fram", "0x10", ",", "bcd2bin", "0x59"},
         {"read_memory_fram(0x10) = 0x5A", "bcd2bin(0x59) = 0xABCDEF5A"}},
        {"five arguments in order, the fifth on the stack",
         {"TFT_IMAGE_WRITE",
          "0x21",
          "0x32",
          "0x43",
          "0x54",
          "0x65",
          ",",
          "read_1208",
          "1",
          ",",
          "read_1208",
          "2",
          ",",
          "read_1208",
          "3",
          ",",
          "read_1208",
          "4",
          ",",
          "read_1208",
          "5"},
         {"TFT_IMAGE_WRITE(0x21, 0x32, 0x43, 0x54, 0x65)", "read_1208(1) = 0x21",
          "read_1208(2) = 0x32", "read_1208(3) = 0x43", "read_1208(4) = 0x54",
          "read_1208(5) = 0x65"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words = {elf};
        words.insert(words.end(), c.words.begin(), c.words.end());
        ASSERT_EQ(call(words), 0) << err;
        EXPECT_EQ(results(), c.expected);
        EXPECT_EQ(err, "");
    }
}

TEST_F(EmuCallCommand, AFaultEndsTheRunWithItsReportAndKeepsTheOutputs) {
    const fs::path fram = dir / "fram.img";
    const fs::path png = dir / "panel.png";
    EXPECT_EQ(call({elf, "--fram-image", fram.string(), "--png", png.string(), "bcd2bin", "1", ",",
                    "write_memory_fram", "0x10", "0xA5", ",", "read_1208", "0"}),
              3);
    EXPECT_EQ(results(), std::vector<std::string>{"bcd2bin(1) = 0xABCDEF5A"});
    const std::string report = err;
    EXPECT_EQ(report.rfind("opterm-emu: created the FRAM image '" + fram.string() +
                               "' (32768 bytes, every byte 0x00)\n"
                               "opterm-emu call: write_memory_fram(0x10, 0xA5): stopped by a "
                               "fault\n"
                               "opterm-emu: fault: write to flash\n",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find("write_memory_fram+0x2"), std::string::npos) << report;
    EXPECT_EQ(fs::file_size(fram), 32u * 1024u);
    EXPECT_TRUE(fs::exists(png));
}

TEST_F(EmuCallCommand, AStartUpThatFaultsIsReportedBeforeAnyCall) {
    TestImage image;
    image.set_vector(1, image.name("ResetISR"));
    image.udf();
    image.name("main");
    image.b_self();
    image.name("mcu_clock_init");
    image.bx(lr);
    image.name("bcd2bin");
    image.bx(lr);
    const std::string broken = image.write("opterm_emu_call_broken_start.elf");

    EXPECT_EQ(call({broken, "bcd2bin", "1"}), 3);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.rfind("opterm-emu call: the start-up up to main: stopped by a fault\n"
                        "opterm-emu: fault: undefined instruction\n",
                        0),
              0u)
        << err;
}

TEST_F(EmuCallCommand, RefusesABadCommandLineBeforeRunningAnything) {
    const fs::path not_an_image = dir.write("not.elf", "text");
    const fs::path fram = dir / "fram.img";
    const fs::path png = dir / "panel.png";
    struct Case {
        const char* name;
        std::vector<std::string> words;
        const char* says;
        int status = 2;  // 1: a file that cannot be read
    };
    const Case cases[] = {
        {"no image", {}, "name the image first"},
        {"an option first", {"--scale", "2", elf, "bcd2bin", "1"}, "name the image first"},
        {"no operation", {elf}, "no operation given"},
        {"an operation the monitor does not know", {elf, "main"}, "unknown operation 'main'"},
        {"an argument out of range", {elf, "read_1208", "0x100"}, "out of range"},
        {"an operation the image lacks",
         {elf, "bcd2bin", "1", ",", "rtc_run"},
         "the image has no function rtc_run"},
        {"a file that is no image", {not_an_image.string(), "bcd2bin", "1"}, "cannot load", 1},
        {"a missing file", {(dir / "absent.elf").string(), "bcd2bin", "1"}, "cannot load", 1},
        {"a folder for the image", {dir.path().string(), "bcd2bin", "1"}, "is a folder", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words = c.words;
        words.insert(words.end(), {"--fram-image", fram.string(), "--png", png.string()});
        EXPECT_EQ(call(words), c.status);
        EXPECT_EQ(out, "");
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(fram));
        EXPECT_FALSE(fs::exists(png));
    }
}

}  // namespace
