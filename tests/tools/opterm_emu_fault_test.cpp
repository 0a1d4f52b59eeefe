// opterm-emu stops a broken image with a fault report instead of hanging or drawing a silent wrong
// picture: each image below breaks one rule the chip enforces, and the report must name the kind,
// the faulting instruction and the address involved. Time runs one cycle per instruction, to the
// cycle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "sim/board/board.hpp"
#include "tests/support/emu_booted_image.hpp"
#include "tools/opterm-emu/commands.hpp"

namespace {

using emulator::FaultKind;
using namespace emu_test;

struct Expected {
    std::uint32_t pc;                      // the faulting instruction (or the bad jump's target)
    std::optional<std::uint32_t> address;  // the address involved
};

struct FaultCase {
    const char* name;
    FaultKind kind;
    // Emits the broken code at the reset entry and says where it breaks.
    std::function<Expected(TestImage&)> build;
    bool strict_registers = false;  // the board refuses registers it does not model
};
// Cases print by name in test reports.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// Loads `address` into r0 and reads a word from it; the read is the faulting instruction.
Expected read_word_at(TestImage& image, std::uint32_t address, bool byte = false) {
    image.mov32(r0, address);
    const std::uint32_t at = image.here();
    if (byte) {
        image.ldrb(r1, r0);
    } else {
        image.ldr(r1, r0);
    }
    image.b_self();
    return {at, address};
}

// Branches to `target` (a Thumb address) through r0.
Expected jump_to(TestImage& image, std::uint32_t target) {
    image.mov32(r0, target | 1u);
    image.bx(r0);
    return {target, target};
}

// FaultISR (vector 3, hard fault) parks; the reset entry branches straight into it.
Expected branch_into_fault_handler(TestImage& image) {
    const std::uint32_t handler = image.name("FaultISR");
    image.b_self();
    image.set_vector(3, handler);
    image.set_vector(1, image.name("jump_to_handler"));
    image.b(handler);
    return {handler, std::nullopt};
}

const FaultCase kFaultCases[] = {
    {"StoreThroughNullPointer", FaultKind::WriteToFlash,
     [](TestImage& image) {
         image.movs(r0, 0);
         const std::uint32_t at = image.here();
         image.str(r0, r0);
         image.b_self();
         return Expected{at, 0u};
     }},
    {"UndefinedInstruction", FaultKind::UndefinedInstruction,
     [](TestImage& image) {
         const std::uint32_t at = image.here();
         image.udf();
         return Expected{at, std::nullopt};
     }},
    {"JumpIntoSram", FaultKind::JumpOutsideFlash,
     [](TestImage& image) { return jump_to(image, 0x20000100); }},
    {"JumpPastTheCodeInFlash", FaultKind::JumpOutsideFlash,
     [](TestImage& image) { return jump_to(image, 0x00008000); }},
    {"ReadWhereThereIsNoMemory", FaultKind::UnmappedAccess,
     [](TestImage& image) { return read_word_at(image, 0x30000000); }},
    {"WordReadOffItsWordInTheRegisters", FaultKind::UnalignedAccess,
     [](TestImage& image) { return read_word_at(image, 0x400FE061); }},
    {"ByteReadOfARegister", FaultKind::NarrowRegisterAccess,
     [](TestImage& image) { return read_word_at(image, 0x400FE060, true); }},
    {"PortGDataWithItsClockOff", FaultKind::ClockGatedModule,
     [](TestImage& image) { return read_word_at(image, 0x400263FC); }},
    {"ReservedPeripheralAddress", FaultKind::NoRegisterModel,
     [](TestImage& image) { return read_word_at(image, 0x40002000); }},
    // CPUID, which the board does not model.
    {"UnmodelledRegisterWithStrictRegisters", FaultKind::UnmodelledRegister,
     [](TestImage& image) { return read_word_at(image, 0xE000ED00); }, true},
    {"RecursionPastTheStack", FaultKind::StackOverflow,
     [](TestImage& image) {
         // recurse: push {lr}; bl recurse -- the first push below 0x200015A0 is the fault
         const std::uint32_t recurse = image.name("recurse");
         image.push_lr();
         image.bl(recurse);
         return Expected{recurse, kStackLimit - 4};
     }},
    {"BranchIntoTheHardFaultHandler", FaultKind::FaultHandlerReached,
     [](TestImage& image) { return branch_into_fault_handler(image); }},
    {"SupervisorCall", FaultKind::ProcessorException,
     [](TestImage& image) {
         const std::uint32_t at = image.here();
         image.svc();
         return Expected{at, std::nullopt};
     }},
};

class BrokenImage : public ::testing::TestWithParam<FaultCase> {};

TEST_P(BrokenImage, StopsWithTheFaultAtTheFaultingInstruction) {
    const FaultCase& c = GetParam();
    TestImage image;
    image.name("broken");
    image.set_vector(1, image.here());
    const Expected expected = c.build(image);
    Booted run(image);
    ASSERT_TRUE(run.emulator);
    run.board->bus.set_strict_registers(c.strict_registers);

    EXPECT_EQ(run.emulator->run_until(100'000), emulator::RunEnd::Fault);
    const auto& fault = run.emulator->fault();
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, c.kind) << emulator::fault_title(fault->kind) << ": " << fault->detail;
    EXPECT_EQ(fault->pc, expected.pc);
    if (expected.address) {
        EXPECT_EQ(fault->address, expected.address);
    }
    EXPECT_LT(fault->cycle, 100'000u) << "the fault stops the run at once";
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenImage, ::testing::ValuesIn(kFaultCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(BrokenImage, NamesTheFaultHandlerItReachedAndItsVector) {
    TestImage image;
    branch_into_fault_handler(image);
    Booted run(image);
    EXPECT_EQ(run.emulator->run_until(1000), emulator::RunEnd::Fault);
    ASSERT_TRUE(run.emulator->fault());
    const std::string& detail = run.emulator->fault()->detail;
    EXPECT_NE(detail.find("FaultISR"), std::string::npos) << detail;
    EXPECT_NE(detail.find("3: hard fault"), std::string::npos) << detail;
}

TEST(ResetVector, WithoutTheThumbBitIsAFaultBeforeTheFirstInstruction) {
    TestImage image;
    const std::uint32_t entry = image.name("reset_entry");
    image.b_self();
    image.word_at(4, entry);  // bit 0 clear
    Booted run(image);
    EXPECT_EQ(run.emulator->run_until(1000), emulator::RunEnd::Fault);
    ASSERT_TRUE(run.emulator->fault());
    EXPECT_EQ(run.emulator->fault()->kind, FaultKind::BadVector);
    EXPECT_EQ(run.emulator->instructions(), 0u);
}

// One cycle per instruction, and a run stops exactly at its deadline and resumes from there.
TEST(EmulatedTime, IsOneCyclePerInstructionToTheDeadline) {
    TestImage image;
    image.set_vector(1, image.name("spin"));
    image.b_self();
    Booted run(image);
    EXPECT_EQ(run.emulator->run_until(1000), emulator::RunEnd::Deadline);
    EXPECT_EQ(run.emulator->instructions(), 1000u);
    EXPECT_EQ(run.board->clock.now(), 1000u);
    EXPECT_EQ(run.emulator->run_until(2500), emulator::RunEnd::Deadline);
    EXPECT_EQ(run.emulator->instructions(), 2500u);
    EXPECT_EQ(run.board->clock.now(), 2500u);
    EXPECT_FALSE(run.emulator->fault());
}

// A loop that calls "repaint" every 25 instructions: repaint (3 instructions) is entered at cycles
// 1, 26, 51, ... A run asked to finish at repaint's entry ends at the first entry after its
// deadline, at most the given cycles later, and at the deadline itself while repaint has not run
// yet.
TEST(EmulatedTime, EndsAtTheNextEntryOfTheFinishFunction) {
    TestImage image;
    const std::uint32_t repaint = image.name("repaint");
    image.nop();
    image.nop();
    image.bx(lr);
    const std::uint32_t loop = image.name("main_loop");
    image.set_vector(1, loop);
    image.bl(repaint);
    for (int i = 0; i < 20; ++i) {
        image.nop();
    }
    image.b(loop);

    const struct {
        const char* what;
        std::uint32_t finish_at;
        std::uint64_t deadline;
        std::uint64_t at_most;
        std::uint64_t ends_at;
        std::uint32_t pc;
    } cases[] = {
        {"the next entry", repaint, 30, 1000, 51, repaint},
        // cycle 40: the eleventh nop after the call, which starts at loop + 4 on cycle 29
        {"at most 10 cycles late", repaint, 30, 10, 40, loop + 4 + 2 * 11},
        {"not entered yet", repaint, 1, 1000, 1, repaint},
        {"never entered", image.park(), 30, 1000, 30, loop + 4 + 2 * 1},
    };
    for (const auto& c : cases) {
        Booted run(image);
        EXPECT_EQ(run.emulator->run_until(c.deadline, {c.finish_at, c.at_most}),
                  emulator::RunEnd::Deadline)
            << c.what;
        EXPECT_EQ(run.board->clock.now(), c.ends_at) << c.what;
        EXPECT_EQ(run.emulator->cpu().reg(UC_ARM_REG_PC), c.pc) << c.what;
    }
}

// The command: exit status 3, the report on the error stream with the symbols, and the panel and
// summary still written.
TEST(RunCommand, ReportsAFaultWithExitStatusThree) {
    TestImage image;
    image.set_vector(1, image.name("reset_entry"));
    image.nop();
    image.name("store_to_null");
    image.movs(r0, 0);
    image.str(r0, r0);  // at store_to_null+0x2
    image.b_self();
    const std::string elf = image.write("opterm_emu_null_store.elf");
    const std::string png =
        (std::filesystem::path(::testing::TempDir()) / "opterm_emu_null_store.png").string();
    std::filesystem::remove(png);

    std::ostringstream out;
    std::ostringstream err;
    const int status =
        opterm_emu::run_main({"run", elf, "--seconds", "0.001", "--png", png}, out, err);

    EXPECT_EQ(status, 3);
    const std::string report = err.str();
    EXPECT_NE(report.find("fault: write to flash"), std::string::npos) << report;
    EXPECT_NE(report.find("pc       0x00000106  store_to_null+0x2"), std::string::npos) << report;
    EXPECT_NE(report.find("address  0x00000000"), std::string::npos) << report;
    EXPECT_NE(report.find("usually a null pointer"), std::string::npos) << report;
    // The clock moves before each instruction: nop and movs a cycle each, the store two.
    EXPECT_NE(report.find("time     0.000000 s (cycle 4)"), std::string::npos) << report;
    EXPECT_EQ(out.str().rfind("simulated ", 0), 0u) << out.str();
    EXPECT_TRUE(std::filesystem::exists(png));
}

TEST(RunCommand, RefusesAFileThatIsNoImage) {
    const auto path = std::filesystem::path(::testing::TempDir()) / "opterm_emu_not_an_image.elf";
    std::ofstream(path) << "not an ELF file\n";
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(opterm_emu::run_main({"run", path.string()}, out, err), 1);  // a file it cannot read
    EXPECT_NE(err.str().find("not an ELF file"), std::string::npos) << err.str();
}

}  // namespace
