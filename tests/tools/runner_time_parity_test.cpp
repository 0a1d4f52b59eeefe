// Where the chip fixes the time, both runners keep it: the waits that count SysCtlDelay's three
// cycles a count, and the display's counting pacing loops, last the same in opterm-sim (the host
// build, which charges them) and opterm-emu (the image, each instruction charged the Cortex-M4's
// cycles), within 0.1 % or within the 16 cycles a microsecond holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/command_outcome.hpp"
#include "tests/support/target_image.hpp"
#include "tools/opterm-emu/commands.hpp"
#include "tools/opterm-sim/commands.hpp"

namespace {

// The cycles on the call line "OP(ARGS)  (T ms, N cycles)" that starts with `call`.
std::optional<std::uint64_t> cycles_of(const std::string& out, const std::string& call) {
    const std::regex line("(^|\n)" + std::regex_replace(call, std::regex(R"([()])"), R"(\$&)") +
                          R"(  \([0-9.]+ ms, ([0-9]+) cycles\))");
    std::smatch match;
    if (!std::regex_search(out, match, line)) {
        return std::nullopt;
    }
    return std::stoull(match[2].str());
}

TEST(RunnerTimeParity, WaitsLastTheSameInBothRunners) {
    const std::string elf = emu_test::target_image();
    ASSERT_TRUE(emu_test::target_image_present(elf));
    struct Wait {
        const char* operation;
        const char* argument;
        std::uint64_t chip_cycles;  // the spin alone: counts x 3 at 16 MHz
    };
    const Wait waits[] = {
        {"delay_ms", "1", 5'333 * 3},
        {"delay_ms", "1000", 5'333'333 * 3},
        {"delay_us", "10", 53 * 3},
        {"delay_us", "1000", 5'333 * 3},
        {"delay_us", "250000", 1'333'333 * 3},
        // The display's pacing loops: count + 1 passes of 14 cycles an increment and 12 a pass.
        {"Delay_ms", "100", 101 * (101 * 14 + 12)},
        {"Delay_ms1", "1000", 1001 * (6 * 14 + 12)},
    };
    std::vector<std::string> args;
    for (const Wait& w : waits) {
        if (!args.empty()) {
            args.emplace_back(",");
        }
        args.insert(args.end(), {w.operation, w.argument});
    }
    std::vector<std::string> sim_args = {"call"};
    sim_args.insert(sim_args.end(), args.begin(), args.end());
    std::vector<std::string> emu_args = {"call", elf};
    emu_args.insert(emu_args.end(), args.begin(), args.end());
    const auto sim = test_support::run_command(opterm_sim::run_main, sim_args);
    const auto emu = test_support::run_command(opterm_emu::run_main, emu_args);
    ASSERT_EQ(sim.status, 0) << sim.err;
    ASSERT_EQ(emu.status, 0) << emu.err;
    for (const Wait& w : waits) {
        const std::string call = std::string(w.operation) + "(" + w.argument + ")";
        SCOPED_TRACE(call);
        const auto in_sim = cycles_of(sim.out, call);
        const auto in_emu = cycles_of(emu.out, call);
        ASSERT_TRUE(in_sim && in_emu) << sim.out << emu.out;
        // The spin plus the wait's own arithmetic and call, a few microseconds at most.
        EXPECT_GE(*in_emu, w.chip_cycles);
        EXPECT_LT(*in_emu, w.chip_cycles + 16 * 10);
        const std::uint64_t apart = *in_sim > *in_emu ? *in_sim - *in_emu : *in_emu - *in_sim;
        EXPECT_TRUE(apart * 1000 <= *in_emu || apart <= 16)
            << "opterm-sim " << *in_sim << " cycles, opterm-emu " << *in_emu;
    }
}

}  // namespace
