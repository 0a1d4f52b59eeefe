// The same operations traced by both runners: opterm-sim (the host build) and opterm-emu (the
// chip's image) drive the same board models, so their traces declare the same wires and put the
// same level changes on each wire in the same order. Where the chip fixes the time (the waits, the
// flash's busy time, the timers) the two agree on it too; the times between differ by what the
// drawing and driver code costs, which the image's runner counts per instruction and the host build
// only per register access.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/target_image.hpp"
#include "tests/support/vcd_reader.hpp"
#include "tools/opterm-emu/commands.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

namespace fs = std::filesystem;

// Each declared wire with its levels in order, the times left out.
std::vector<std::pair<std::string, std::vector<bool>>> levels_in_order(
    const test_support::VcdTrace& trace) {
    std::vector<std::pair<std::string, std::vector<bool>>> wires;
    for (const auto& [name, code] : trace.code_of) {
        std::vector<bool> levels;
        for (const test_support::VcdChange& change : trace.changes(name)) {
            // cppcheck-suppress useStlAlgorithm ; reads better than transform with a back_inserter
            levels.push_back(change.level);
        }
        wires.emplace_back(name, levels);
    }
    return wires;
}

TEST(BusTraceParity, BothRunnersPutTheSameLevelChangesOnEveryWire) {
    const std::string elf = emu_test::target_image();
    ASSERT_TRUE(emu_test::target_image_present(elf));
    const test_support::ScratchFolder dir("bus_trace_parity");
    const std::vector<std::string> operations = {"rtc_init",
                                                 ",",
                                                 "write_1208",
                                                 "0x07",
                                                 "0x10",
                                                 ",",
                                                 "read_1208",
                                                 "0x07",
                                                 ",",
                                                 "display_init",
                                                 ",",
                                                 "TFT_IMAGE_WRITE",
                                                 "10",
                                                 "20",
                                                 "2",
                                                 "2",
                                                 "2",
                                                 ",",
                                                 "Init_SSI1",
                                                 ",",
                                                 "write_memory_fram",
                                                 "0x123",
                                                 "0xA5",
                                                 ",",
                                                 "read_memory_fram",
                                                 "0x123",
                                                 ",",
                                                 "write_memory_winbond",
                                                 "0x1000",
                                                 "0x5A",
                                                 ",",
                                                 "erase_memory_winbond",
                                                 "0x1000",
                                                 "0x20",
                                                 ",",
                                                 "Init_Timer0",
                                                 ",",
                                                 "Init_Timer1",
                                                 ",",
                                                 "delay_ms",
                                                 "30"};

    const fs::path sim_vcd = dir.path() / "sim.vcd";
    std::vector<std::string> sim_args = {"call", "--vcd", sim_vcd.string()};
    sim_args.insert(sim_args.end(), operations.begin(), operations.end());
    const auto sim = test_support::run_command(opterm_sim::run_main, sim_args);
    ASSERT_EQ(sim.status, 0) << sim.err;

    const fs::path emu_vcd = dir.path() / "emu.vcd";
    std::vector<std::string> emu_args = {"call", elf, "--vcd", emu_vcd.string()};
    emu_args.insert(emu_args.end(), operations.begin(), operations.end());
    const auto emu = test_support::run_command(opterm_emu::run_main, emu_args);
    ASSERT_EQ(emu.status, 0) << emu.err;

    const auto sim_trace = test_support::read_vcd(test_support::file_text(sim_vcd));
    const auto emu_trace = test_support::read_vcd(test_support::file_text(emu_vcd));
    EXPECT_EQ(sim_trace.code_of, emu_trace.code_of);
    // Every bus moved: the clock chip's clock, the display's write strobe, the SSI clock.
    for (const char* wire : {"PE4_I2C2_SCL", "PK0", "PD0_SSI1_CLK"}) {
        EXPECT_GT(sim_trace.changes(wire).size(), 16u) << wire;
    }
    EXPECT_EQ(levels_in_order(sim_trace), levels_in_order(emu_trace));
    // The flash's busy polls of the page program and the sector erase (each a status read, 0x05)
    // are as many in both, since the waits between them last the same; the timers' interrupts
    // toggle the chip selects as often over the closing wait.
    const auto status_reads = [](const test_support::VcdTrace& trace) {
        const auto selections = test_support::decode_spi(trace, "PD0_SSI1_CLK", "PD3_SSI1_TX",
                                                         "PD2_SSI1_RX", "PH4_CS_FLASH");
        return static_cast<std::size_t>(
            std::count_if(selections.begin(), selections.end(),
                          [](const auto& s) { return !s.sent.empty() && s.sent.front() == 0x05; }));
    };
    EXPECT_GT(status_reads(sim_trace), 40u) << "a sector erase takes 45 ms, polled each ms";
    EXPECT_EQ(status_reads(sim_trace), status_reads(emu_trace));
    EXPECT_EQ(sim_trace.changes("PD1_CS_FRAM").size(), emu_trace.changes("PD1_CS_FRAM").size());
    EXPECT_EQ(sim_trace.changes("PH4_CS_FLASH").size(), emu_trace.changes("PH4_CS_FLASH").size());
}

}  // namespace
