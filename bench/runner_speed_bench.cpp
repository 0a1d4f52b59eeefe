// How fast each runner runs the firmware against the 16 MHz chip: the host build on the simulated
// board (opterm-sim's way, through sim::run_until) and the image on the emulator (opterm-emu's
// way), each on the same three pieces of work:
// - the main loop: its passes (clock chip, background fill, seconds) after the start-up, in windows
//   of simulated time;
// - the fill: one full-screen background fill;
// - the presentation: TFT_screen_display_func, the seventeen screens with their standing waits.
//
// Counters per case: simulated_s (simulated seconds per iteration), chip_x_wall and chip_x_cpu
// (simulated seconds per wall second and per second of this thread's processor time: the two agree
// on an idle machine, the second holds on a busy one), accesses_per_cpu_s (register accesses per
// second of processor time). Times are measured here around the runs, so each figure is a ratio of
// totals over all iterations.
//
// The image is the one the host build makes, unless the environment variable OPTERM_TARGET_ELF
// names another.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "bench/target_image.hpp"
#include "firmware/app/seconds_display.hpp"
#include "firmware/app/start_up.hpp"
#include "firmware/display/fills.hpp"
#include "firmware/rtc/clock_chip.hpp"
#include "firmware/screens/screens.hpp"
#include "firmware/startup/startup.hpp"
#include "sim/board/board.hpp"
#include "sim/board/runner.hpp"
#include "sim/core/clock.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/emulator/emulator.hpp"

namespace {

// Simulated time of one main loop window: a dozen passes of the loop.
constexpr std::uint64_t kMainLoopWindow = 2 * sim::Clock::kHz;
// The start-up as `opterm-emu run --seconds 12` runs it: mostly the long waits of the clock,
// console and display set-up.
constexpr std::uint64_t kStartUpWindow = 12 * sim::Clock::kHz;
// Past the start-up in both builds (it ends a little before 16 s), so that the emulator's run from
// reset is in the main loop from here on.
constexpr std::uint64_t kPastStartUp = 17 * sim::Clock::kHz;
// No measured piece of work comes near this much simulated time.
constexpr std::uint64_t kWorkLimit = 300 * sim::Clock::kHz;

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::uint64_t accesses_of(const sim::Board& board) {
    return board.bus.counters().reads + board.bus.counters().writes;
}

// Simulated time, wall time, processor time and register accesses of the measured runs.
class SpeedMeter {
  public:
    explicit SpeedMeter(const sim::Board& board) : board_(board) {}

    void start() {
        cycles_ = board_.clock.now();
        accesses_ = accesses_of(board_);
        wall_ = std::chrono::steady_clock::now();
        cpu_ = thread_cpu_seconds();
    }
    void stop() {
        cpu_seconds_ += thread_cpu_seconds() - cpu_;
        wall_seconds_ +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
        simulated_cycles_ += board_.clock.now() - cycles_;
        accesses_total_ += accesses_of(board_) - accesses_;
    }

    // Adds the measured times and simulated cycles to running totals.
    void add_to(double& wall, double& cpu, std::uint64_t& cycles) const {
        wall += wall_seconds_;
        cpu += cpu_seconds_;
        cycles += simulated_cycles_;
    }

    void report(benchmark::State& state) const {
        const double simulated = sim::Clock::seconds(simulated_cycles_);
        const auto per = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        state.counters["simulated_s"] = per(simulated, static_cast<double>(state.iterations()));
        state.counters["chip_x_wall"] = per(simulated, wall_seconds_);
        state.counters["chip_x_cpu"] = per(simulated, cpu_seconds_);
        state.counters["accesses_per_cpu_s"] =
            per(static_cast<double>(accesses_total_), cpu_seconds_);
    }

  private:
    const sim::Board& board_;
    std::uint64_t cycles_ = 0;
    std::uint64_t accesses_ = 0;
    std::chrono::steady_clock::time_point wall_;
    double cpu_ = 0;
    double cpu_seconds_ = 0;
    double wall_seconds_ = 0;
    std::uint64_t simulated_cycles_ = 0;
    std::uint64_t accesses_total_ = 0;
};

// ---- The host build on the simulated board ----

// The main loop as main runs it after its start-up; a run leaves it at its deadline.
[[noreturn]] void main_loop_passes() {
    for (;;) {
        rtc_run();
        background_colour();
        show_seconds();
    }
}

void start_up_from_scratch() {
    zero_firmware_ram();
    start_up();
}

// A fresh board past main's start-up, run by sim::run_until as opterm-sim runs the firmware.
std::unique_ptr<sim::Board> started_host_board() {
    sim::set_vector_table(g_pfnVectors.handlers.data(), g_pfnVectors.handlers.size());
    auto board = std::make_unique<sim::Board>();
    sim::run_until(*board, kWorkLimit, start_up_from_scratch);
    return board;
}

void BM_SimMainLoop(benchmark::State& state) {
    const auto board = started_host_board();
    SpeedMeter meter(*board);
    for ([[maybe_unused]] auto _ : state) {
        meter.start();
        sim::run_until(*board, board->clock.now() + kMainLoopWindow, main_loop_passes);
        meter.stop();
    }
    meter.report(state);
}
BENCHMARK(BM_SimMainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SimFill(benchmark::State& state) {
    const auto board = started_host_board();
    SpeedMeter meter(*board);
    for ([[maybe_unused]] auto _ : state) {
        meter.start();
        sim::run_until(*board, board->clock.now() + kWorkLimit, background_colour);
        meter.stop();
    }
    meter.report(state);
}
BENCHMARK(BM_SimFill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SimPresentation(benchmark::State& state) {
    const auto board = started_host_board();
    SpeedMeter meter(*board);
    for ([[maybe_unused]] auto _ : state) {
        meter.start();
        sim::run_until(*board, board->clock.now() + kWorkLimit, TFT_screen_display_func);
        meter.stop();
    }
    meter.report(state);
}
BENCHMARK(BM_SimPresentation)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// ---- The image on the emulator ----

// The image on its own board, from reset; nullptr (and the benchmark skipped) when it cannot start.
struct EmulatedBoard {
    std::unique_ptr<sim::Board> board = std::make_unique<sim::Board>();
    std::unique_ptr<emulator::Emulator> emulator;

    std::optional<std::uint32_t> address(const std::string& name) const {
        return emulator->symbols().address_of(name);
    }
};

// How the emulator runs: as opterm-emu does; without fast-forward (--no-fast-forward: every pass
// of the busy waits executes); or as it was before the cycle model (one cycle per instruction and
// no fast-forward), for the figures of before beside today's.
enum class EmuMode { Today, NoFastForward, Before };

std::unique_ptr<EmulatedBoard> emulated_board(benchmark::State& state, EmuMode mode) {
    auto emulated = std::make_unique<EmulatedBoard>();
    std::string error;
    if (bench::target_image()) {
        emulated->emulator =
            emulator::Emulator::create(*emulated->board, *bench::target_image(), error);
    }
    if (!emulated->emulator) {
        state.SkipWithError(("cannot start the image: " + error).c_str());
        return nullptr;
    }
    emulated->emulator->set_fast_forward(mode == EmuMode::Today);
    if (mode == EmuMode::Before && !emulated->emulator->set_cycle_model(false, error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    emulated->emulator->reset();
    return emulated;
}

// The image past start_up(), entered by its symbol after the image's own start-up reached main.
std::unique_ptr<EmulatedBoard> started_emulated_board(benchmark::State& state, EmuMode mode) {
    auto emulated = emulated_board(state, mode);
    if (!emulated) {
        return nullptr;
    }
    const auto main_entry = emulated->address("main");
    const auto start_up_entry = emulated->address("start_up");
    if (!main_entry || !start_up_entry ||
        emulated->emulator->run_to(*main_entry, kWorkLimit) != emulator::RunEnd::Reached ||
        emulated->emulator->call(*start_up_entry, {}, kWorkLimit) != emulator::RunEnd::Returned) {
        state.SkipWithError("the image did not reach main and finish start_up");
        return nullptr;
    }
    return emulated;
}

// From reset through the start-up's first seconds, a fresh board each iteration.
void emulated_start_up(benchmark::State& state, EmuMode mode) {
    double wall = 0;
    double cpu = 0;
    std::uint64_t cycles = 0;
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        const auto emulated = emulated_board(state, mode);
        state.ResumeTiming();
        if (!emulated) {
            return;
        }
        SpeedMeter meter(*emulated->board);
        meter.start();
        const auto end = emulated->emulator->run_until(kStartUpWindow);
        meter.stop();
        if (end != emulator::RunEnd::Deadline) {
            state.SkipWithError("the image stopped during its start-up");
            return;
        }
        meter.add_to(wall, cpu, cycles);
    }
    const double simulated = sim::Clock::seconds(cycles);
    state.counters["simulated_s"] = simulated / static_cast<double>(state.iterations());
    state.counters["chip_x_wall"] = wall > 0 ? simulated / wall : 0.0;
    state.counters["chip_x_cpu"] = cpu > 0 ? simulated / cpu : 0.0;
    state.counters["accesses_per_cpu_s"] = 0.0;
}
void BM_EmuStartUp(benchmark::State& state) {
    emulated_start_up(state, EmuMode::Today);
}
BENCHMARK(BM_EmuStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_EmuNoFastForwardStartUp(benchmark::State& state) {
    emulated_start_up(state, EmuMode::NoFastForward);
}
BENCHMARK(BM_EmuNoFastForwardStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_EmuBeforeStartUp(benchmark::State& state) {
    emulated_start_up(state, EmuMode::Before);
}
BENCHMARK(BM_EmuBeforeStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

void emulated_main_loop(benchmark::State& state, EmuMode mode) {
    const auto emulated = emulated_board(state, mode);
    if (!emulated) {
        return;
    }
    if (emulated->emulator->run_until(kPastStartUp) != emulator::RunEnd::Deadline) {
        state.SkipWithError("the image stopped during its start-up");
        return;
    }
    SpeedMeter meter(*emulated->board);
    for ([[maybe_unused]] auto _ : state) {
        meter.start();
        const auto end =
            emulated->emulator->run_until(emulated->board->clock.now() + kMainLoopWindow);
        meter.stop();
        if (end != emulator::RunEnd::Deadline) {
            state.SkipWithError("the image left its main loop");
            return;
        }
    }
    meter.report(state);
}
void BM_EmuMainLoop(benchmark::State& state) {
    emulated_main_loop(state, EmuMode::Today);
}
BENCHMARK(BM_EmuMainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_EmuNoFastForwardMainLoop(benchmark::State& state) {
    emulated_main_loop(state, EmuMode::NoFastForward);
}
BENCHMARK(BM_EmuNoFastForwardMainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_EmuBeforeMainLoop(benchmark::State& state) {
    emulated_main_loop(state, EmuMode::Before);
}
BENCHMARK(BM_EmuBeforeMainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// Calls the image's function `name` to its return in each iteration.
void emulated_call(benchmark::State& state, const std::string& name,
                   EmuMode mode = EmuMode::Today) {
    const auto emulated = started_emulated_board(state, mode);
    if (!emulated) {
        return;
    }
    const auto function = emulated->address(name);
    if (!function) {
        state.SkipWithError(("the image has no symbol " + name).c_str());
        return;
    }
    SpeedMeter meter(*emulated->board);
    for ([[maybe_unused]] auto _ : state) {
        meter.start();
        const auto end =
            emulated->emulator->call(*function, {}, emulated->board->clock.now() + kWorkLimit);
        meter.stop();
        if (end != emulator::RunEnd::Returned) {
            state.SkipWithError((name + " did not return").c_str());
            return;
        }
    }
    meter.report(state);
}

void BM_EmuFill(benchmark::State& state) {
    emulated_call(state, "background_colour");
}
BENCHMARK(BM_EmuFill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmuPresentation(benchmark::State& state) {
    emulated_call(state, "TFT_screen_display_func");
}
BENCHMARK(BM_EmuPresentation)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_EmuNoFastForwardPresentation(benchmark::State& state) {
    emulated_call(state, "TFT_screen_display_func", EmuMode::NoFastForward);
}
BENCHMARK(BM_EmuNoFastForwardPresentation)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
void BM_EmuBeforePresentation(benchmark::State& state) {
    emulated_call(state, "TFT_screen_display_func", EmuMode::Before);
}
BENCHMARK(BM_EmuBeforePresentation)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_benchmarks_with_target_image(argc, argv, "runner_speed_bench");
}
