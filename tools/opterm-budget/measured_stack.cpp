#include "tools/opterm-budget/measured_stack.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>

#include "sim/board/board.hpp"
#include "tools/lib/emulator/emulator.hpp"

namespace opterm_budget {

namespace {

struct ScenarioCall {
    const char* function;
    std::vector<std::uint32_t> arguments;
    double seconds;                      // the longest it may take, in simulated time
    std::optional<std::uint8_t> result;  // the byte it must return
};

struct Scenario {
    const char* name;
    bool main_loop;  // run to the main loop and on for kMainLoopSeconds, else run to main
    std::vector<ScenarioCall> calls;
    std::vector<std::string> timed;  // functions the image calls on the way, timed as it does
};

constexpr double kStartUpSeconds = 30.0;  // reset to the main loop (the start-up waits 18 s)
constexpr const char* kMainLoopHead = "rtc_run";  // the main loop's first call
constexpr const char* kMainLoopPass = "main loop pass";
constexpr double kMainLoopSeconds = 2.0;
constexpr std::uint8_t kEraseFinished = 0x55;
constexpr std::uint8_t kEraseNotStarted = 0x00;

std::vector<std::string> screen_functions() {
    std::vector<std::string> names = {"TFT_Init"};
    for (int screen = 1; screen <= 17; ++screen) {
        names.push_back("screen_" + std::to_string(screen) + "_display");
    }
    return names;
}

std::vector<Scenario> scenarios() {
    return {
        {"boot", true, {}, {"rtc_run", "background_colour", "show_seconds"}},
        {"presentation",
         false,
         {{"start_up", {}, 25.0, {}}, {"TFT_screen_display_func", {}, 60.0, {}}},
         screen_functions()},
        {"memory operations",
         false,
         {
             {"mcu_clock_init", {}, 1.0, {}},
             {"Init_SSI1", {}, 5.0, {}},
             {"write_memory_fram", {0x0000, 0x5A}, 1.0, {}},
             {"write_memory_fram", {0x7FFF, 0xA5}, 1.0, {}},
             {"read_memory_fram", {0x0000}, 1.0, 0x5A},
             {"read_memory_fram", {0x7FFF}, 1.0, 0xA5},
             {"write_memory_winbond", {0x012345, 0x3C}, 1.0, {}},
             {"read_memory_winbond", {0x012345}, 1.0, 0x3C},
             {"erase_memory_winbond", {0x012000, 0x20}, 3.0, kEraseFinished},
             {"read_memory_winbond", {0x012345}, 1.0, 0xFF},
             {"erase_memory_winbond", {0x000000, 0x13}, 1.0, kEraseNotStarted},
         },
         {}},
    };
}

class ScenarioRun {
  public:
    ScenarioRun(const elf::ElfImage& image, StackMeasurement& out) : out_(out) {
        std::string error;
        emulator_ = emulator::Emulator::create(*board_, image, error);
        if (!emulator_) {
            out_.failure = "cannot load the image: " + error;
        }
    }

    bool ok() const { return emulator_ && out_.failure.empty(); }

    void run(const Scenario& scenario) {
        emulator_->reset();
        const CallTimer timer(
            *emulator_, board_->clock, scenario.timed,
            scenario.main_loop ? std::optional<std::string>(kMainLoopHead) : std::nullopt,
            kMainLoopPass);
        run_scenario(scenario);
        // The operations called first, in their order, then those the image called itself.
        const auto inside = timer.timed();
        out_.timed.insert(out_.timed.end(), inside.begin(), inside.end());
    }

  private:
    void run_scenario(const Scenario& scenario) {
        if (scenario.main_loop) {
            if (reach("show_seconds", kStartUpSeconds) &&
                expect(
                    emulator_->run_until(now() + sim::Clock::cycles_from_seconds(kMainLoopSeconds)),
                    emulator::RunEnd::Deadline, "the main loop")) {
                out_.bytes = emulator_->stack_high_water();
            }
            return;
        }
        if (!reach("main", kStartUpSeconds)) {
            return;
        }
        if (std::all_of(scenario.calls.begin(), scenario.calls.end(),
                        [this](const ScenarioCall& call) { return perform(call); })) {
            out_.bytes = emulator_->stack_high_water();
        }
    }

    std::uint64_t now() const { return board_->clock.now(); }

    std::optional<std::uint32_t> address_of(const char* function) {
        const auto address = emulator_->symbols().address_of(function);
        if (!address) {
            out_.failure = std::string(function) + " is not in the image";
        }
        return address;
    }

    bool reach(const char* function, double seconds) {
        const auto address = address_of(function);
        return address &&
               expect(emulator_->run_to(*address, sim::Clock::cycles_from_seconds(seconds)),
                      emulator::RunEnd::Reached, std::string("the run to ") + function);
    }

    bool perform(const ScenarioCall& call) {
        const auto address = address_of(call.function);
        const std::uint64_t start = now();
        if (!address ||
            !expect(emulator_->call(*address, call.arguments,
                                    now() + sim::Clock::cycles_from_seconds(call.seconds)),
                    emulator::RunEnd::Returned, std::string(call.function))) {
            return false;
        }
        const auto result = static_cast<std::uint8_t>(emulator_->cpu().reg(UC_ARM_REG_R0));
        if (call.result && result != *call.result) {
            std::ostringstream failure;
            failure << call.function << " returned 0x" << std::hex << unsigned{result} << ", not 0x"
                    << unsigned{*call.result};
            out_.failure = failure.str();
            return false;
        }
        if (std::none_of(out_.timed.begin(), out_.timed.end(),
                         [&call](const TimedOperation& t) { return t.name == call.function; })) {
            out_.timed.push_back({call.function, now() - start});
        }
        return true;
    }

    bool expect(emulator::RunEnd end, emulator::RunEnd wanted, const std::string& what) {
        if (end == wanted) {
            return true;
        }
        if (end == emulator::RunEnd::Fault) {
            std::ostringstream report;
            emulator_->write_fault_report(report);
            out_.failure = what + " stopped at a fault: " + report.str();
        } else {
            out_.failure = what + " did not end in time";
        }
        return false;
    }

    std::unique_ptr<sim::Board> board_ = std::make_unique<sim::Board>();
    std::unique_ptr<emulator::Emulator> emulator_;
    StackMeasurement& out_;
};

}  // namespace

std::vector<StackMeasurement> measure_stack(const elf::ElfImage& image) {
    std::vector<StackMeasurement> measurements;
    for (const Scenario& scenario : scenarios()) {
        StackMeasurement& measurement = measurements.emplace_back();
        measurement.scenario = scenario.name;
        for (const ScenarioCall& call : scenario.calls) {
            measurement.called.emplace_back(call.function);
        }
        ScenarioRun run(image, measurement);
        if (run.ok()) {
            run.run(scenario);
        }
    }
    return measurements;
}

}  // namespace opterm_budget
