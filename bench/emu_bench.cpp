// How many instructions the firmware image executes per byte it moves on the display bus, run by
// the emulator (one cycle per instruction) on the simulated board: a full-screen fill, each of the
// seventeen screens and the whole presentation. Beside it, the image's instructions per register
// access, the figure that the host build's cost per access (sim::Board::kAccessCycles) stands for,
// and the wall time of the emulated presentation against its simulated duration.
//
// A bus byte is one complete strobe pulse (falling, then rising edge) of the write strobe PK0 or
// the read strobe PK1 while chip select PK3 is low: a byte the controller latches or drives. They
// are counted on the control port's pins, independently of how the controller model decodes them.
//
// Waits: Delay_ms spins without touching the bus. Every case counts from the function's entry to
// its return (instructions, instr_per_byte); the instructions spent inside Delay_ms calls are
// counted apart (wait_instr, stopping at Delay_ms's entry and at its return address), and the
// drawing figures leave them out (draw_instr_per_byte, instr_per_access). The presentation has
// both: its seventeen standing waits and the mix screen's own waits are all Delay_ms calls.
//
// The main loop's passes (rtc_run, background_colour, show_seconds, entered one after the other as
// main calls them) give the share of each pass during which the seconds stand whole on the panel,
// in the image and in the host build: from the last byte the seconds' drawing sends to the first
// byte of the next pass's fill that lands on one of their pixels.
//
// With the cycle model on (BM_CycleModelFill, BM_CycleModelWait) the same work is charged the
// Cortex-M4's cycles per instruction class; their times against the plain cases' are the model's
// cost in the instruction hook.
//
// The image is the one the host build makes (build/host/target/target/opterm.elf), unless the
// environment variable OPTERM_TARGET_ELF names another.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/target_image.hpp"
#include "firmware/app/seconds_display.hpp"
#include "firmware/app/start_up.hpp"
#include "firmware/display/fills.hpp"
#include "firmware/rtc/clock_chip.hpp"
#include "firmware/screens/screens.hpp"
#include "firmware/startup/startup.hpp"
#include "sim/board/board.hpp"
#include "sim/board/runner.hpp"
#include "sim/chips/display_controller.hpp"
#include "sim/core/clock.hpp"
#include "sim/mcu/gpio_port.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/emulator/emulator.hpp"

namespace {

constexpr int kScreenCount = 17;
// No measured call comes near this much simulated time (the presentation takes some 21 s).
constexpr std::uint64_t kCallLimit = 300 * sim::Clock::kHz;
// A full-screen fill: each of the 320 rows is a 3-byte address phase and 240 pixels of 3 bytes.
constexpr std::uint64_t kFillBusBytes = 320 * (3 + 240 * 3);

// Counts the bytes moved on the display bus by watching the strobes on the control port.
class BusByteCounter final : public sim::PinListener {
  public:
    explicit BusByteCounter(sim::GpioPort& control) : control_(control) {
        control_.add_listener(*this);
    }
    ~BusByteCounter() override { control_.remove_listener(*this); }
    BusByteCounter(const BusByteCounter&) = delete;
    BusByteCounter& operator=(const BusByteCounter&) = delete;

    void pins_changed(sim::PortId /*port*/, std::uint8_t before, std::uint8_t after) override {
        using Controller = sim::DisplayController;
        const bool selected = (before & Controller::kChipSelect) == 0;
        for (unsigned i = 0; i < kStrobes.size(); ++i) {
            const std::uint8_t strobe = kStrobes[i];
            const bool fell = (before & strobe) != 0 && (after & strobe) == 0;
            const bool rose = (before & strobe) == 0 && (after & strobe) != 0;
            if (fell) {
                pulse_started_[i] = selected;
            } else if (rose) {
                if (pulse_started_[i] && selected) {
                    ++bytes_;
                }
                pulse_started_[i] = false;
            }
        }
    }

    std::uint64_t bytes() const { return bytes_; }

  private:
    static constexpr std::array<std::uint8_t, 2> kStrobes = {sim::DisplayController::kWriteStrobe,
                                                             sim::DisplayController::kReadStrobe};
    sim::GpioPort& control_;
    std::array<bool, kStrobes.size()> pulse_started_{};
    std::uint64_t bytes_ = 0;
};

std::uint64_t register_accesses(const sim::Board& board) {
    return board.bus.counters().reads + board.bus.counters().writes;
}

// What one measured call did.
struct Work {
    std::uint64_t instructions = 0;       // entry to return
    std::uint64_t wait_instructions = 0;  // of those, inside Delay_ms
    std::uint64_t bus_bytes = 0;
    std::uint64_t register_accesses = 0;
    std::uint64_t cycles = 0;  // simulated time, waits included
    double wall_seconds = 0;
    Work& operator+=(const Work& other) {
        instructions += other.instructions;
        wait_instructions += other.wait_instructions;
        bus_bytes += other.bus_bytes;
        register_accesses += other.register_accesses;
        cycles += other.cycles;
        wall_seconds += other.wall_seconds;
        return *this;
    }
};

// The image on its own board, past its start-up: reset, run to main (the start-up code has prepared
// the variables), then start_up() called by its symbol. Shared by every case, since drawing a
// screen leaves nothing behind that changes what the next drawing costs.
class StartedImage {
  public:
    // The image, started on first use; nullptr with the reason in `error` when that fails.
    static StartedImage* get(std::string& error) {
        static std::unique_ptr<StartedImage> started;
        static std::string failure;
        if (!started && failure.empty()) {
            auto candidate = std::unique_ptr<StartedImage>(new StartedImage);
            if (candidate->start(failure)) {
                started = std::move(candidate);
            }
        }
        error = failure;
        return started.get();
    }

    // Calls the function named `name` until it returns, stepping over every Delay_ms call to count
    // its instructions apart; nullopt with the reason in `error` when the image faults or runs on.
    std::optional<Work> measure(const std::string& name, std::string& error) {
        const auto function = address(name, error);
        if (!function) {
            return std::nullopt;
        }
        Work work;
        const std::uint64_t instructions = emulator_->instructions();
        const std::uint64_t bytes = bus_bytes_->bytes();
        const std::uint64_t accesses = register_accesses(*board_);
        const std::uint64_t cycles = board_->clock.now();
        const auto wall_start = std::chrono::steady_clock::now();
        const std::uint64_t limit = cycles + kCallLimit;

        // A call whose deadline has come already enters nothing: the runs below go on with it.
        emulator::RunEnd end = emulator_->call(*function, {}, cycles);
        if (end != emulator::RunEnd::Deadline) {
            return failed(name, error);
        }
        for (;;) {
            end = emulator_->run_to(*delay_, limit);
            if (end == emulator::RunEnd::Returned) {
                break;
            }
            if (end != emulator::RunEnd::Reached) {
                return failed(name, error);
            }
            const std::uint64_t wait_start = emulator_->instructions();
            const std::uint32_t back = emulator_->cpu().reg(UC_ARM_REG_LR) & ~1u;
            if (emulator_->run_to(back, limit) != emulator::RunEnd::Reached) {
                return failed(name, error);
            }
            work.wait_instructions += emulator_->instructions() - wait_start;
        }

        work.wall_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        work.instructions = emulator_->instructions() - instructions;
        work.bus_bytes = bus_bytes_->bytes() - bytes;
        work.register_accesses = register_accesses(*board_) - accesses;
        work.cycles = board_->clock.now() - cycles;
        return work;
    }

    // The mix screen's set-up, as the presentation makes it: the background it draws over, and its
    // highlight starting from the first row.
    bool prepare_mix_screen(std::string& error) {
        const auto step_counter = address("rows", error);
        if (!step_counter || !measure("background_colour", error)) {
            return false;
        }
        constexpr std::array<std::uint8_t, 4> kZero{};
        if (!emulator_->cpu().write(*step_counter, kZero)) {
            error = "cannot write the image's variable rows";
            return false;
        }
        return true;
    }

    sim::Board& board() { return *board_; }

    bool set_cycle_model(bool on, std::string& error) {
        return emulator_->set_cycle_model(on, error);
    }
    emulator::Emulator& runner() { return *emulator_; }

  private:
    StartedImage() = default;

    bool start(std::string& error) {
        const auto& image = bench::target_image();
        if (!image) {
            error = "no image loaded";
            return false;
        }
        board_ = std::make_unique<sim::Board>();
        bus_bytes_ = std::make_unique<BusByteCounter>(board_->port_k);
        emulator_ = emulator::Emulator::create(*board_, *image, error);
        // Instructions per bus byte are counted at one cycle per instruction; the cases that time
        // the cycle model switch it on themselves.
        if (!emulator_ || !emulator_->set_cycle_model(false, error)) {
            return false;
        }
        delay_ = address("Delay_ms", error);
        const auto main_entry = address("main", error);
        const auto start_up_entry = address("start_up", error);
        if (!delay_ || !main_entry || !start_up_entry) {
            return false;
        }
        emulator_->reset();
        if (emulator_->run_to(*main_entry, kCallLimit) != emulator::RunEnd::Reached ||
            emulator_->call(*start_up_entry, {}, board_->clock.now() + kCallLimit) !=
                emulator::RunEnd::Returned) {
            failed("start_up", error);
            return false;
        }
        return true;
    }

    std::optional<std::uint32_t> address(const std::string& name, std::string& error) const {
        const auto found = emulator_->symbols().address_of(name);
        if (!found) {
            error = "the image has no symbol " + name;
        }
        return found;
    }

    std::optional<Work> failed(const std::string& name, std::string& error) const {
        std::ostringstream why;
        why << name << " did not return";
        if (emulator_->fault()) {
            why << ": ";
            emulator_->write_fault_report(why);
        }
        error = why.str();
        return std::nullopt;
    }

    std::unique_ptr<sim::Board> board_;
    std::unique_ptr<BusByteCounter> bus_bytes_;  // listens on the board, so declared after it
    std::unique_ptr<emulator::Emulator> emulator_;
    std::optional<std::uint32_t> delay_;
};

// The same firmware built for the host, on its own board after the same start-up: it counts the
// register accesses that the host build charges sim::Board::kAccessCycles each.
class HostBoard {
  public:
    static HostBoard& get() {
        static HostBoard started;
        return started;
    }

    std::uint64_t register_accesses_of(void (*work)()) {
        const std::uint64_t before = register_accesses(*board_);
        work();
        return register_accesses(*board_) - before;
    }

    sim::Board& board() { return *board_; }

  private:
    HostBoard() {
        zero_firmware_ram();
        start_up();
    }
    std::unique_ptr<sim::Board> board_ = std::make_unique<sim::Board>();
    sim::Attach attach_{*board_};
};

void (*const kHostScreens[kScreenCount])() = {
    screen_1_display,  screen_2_display,  screen_3_display,  screen_4_display,  screen_5_display,
    screen_6_display,  screen_7_display,  screen_8_display,  screen_9_display,  screen_10_display,
    screen_11_display, screen_12_display, screen_13_display, screen_14_display, screen_15_display,
    screen_16_display, screen_17_display,
};

void prepare_host_mix_screen() {
    background_colour();
    rows = 0;
}

// The presentation's drawing on the host: everything it does but its standing waits.
void host_presentation_drawing() {
    prepare_host_mix_screen();
    for (void (*screen)() : kHostScreens) {
        screen();
    }
}

// Counters of the cases. Ratios are of totals over all iterations; the counts are per iteration.
void report(benchmark::State& state, const Work& total, std::uint64_t host_accesses) {
    using benchmark::Counter;
    const auto iterations = static_cast<double>(state.iterations());
    const auto drawing = static_cast<double>(total.instructions - total.wait_instructions);
    const auto ratio = [](double a, std::uint64_t b) {
        return b == 0 ? 0.0 : a / static_cast<double>(b);
    };
    state.counters["bus_bytes"] = static_cast<double>(total.bus_bytes) / iterations;
    state.counters["instructions"] = static_cast<double>(total.instructions) / iterations;
    state.counters["wait_instr"] = static_cast<double>(total.wait_instructions) / iterations;
    state.counters["instr_per_byte"] =
        ratio(static_cast<double>(total.instructions), total.bus_bytes);
    state.counters["draw_instr_per_byte"] = ratio(drawing, total.bus_bytes);
    state.counters["accesses"] = static_cast<double>(total.register_accesses) / iterations;
    state.counters["host_accesses"] = static_cast<double>(host_accesses);
    state.counters["instr_per_access"] = ratio(drawing, total.register_accesses);
    state.counters["simulated_s"] = sim::Clock::seconds(total.cycles) / iterations;
}

StartedImage* started_or_skip(benchmark::State& state) {
    std::string error;
    StartedImage* image = StartedImage::get(error);
    if (image == nullptr) {
        state.SkipWithError(error.c_str());
    }
    return image;
}

void BM_FullScreenFill(benchmark::State& state) {
    StartedImage* image = started_or_skip(state);
    if (image == nullptr) {
        return;
    }
    Work total;
    for ([[maybe_unused]] auto _ : state) {
        std::string error;
        const auto work = image->measure("background_colour", error);
        if (!work) {
            state.SkipWithError(error.c_str());
            return;
        }
        if (work->bus_bytes != kFillBusBytes) {
            const std::string miscount = "the fill moved " + std::to_string(work->bus_bytes) +
                                         " bus bytes, not " + std::to_string(kFillBusBytes);
            state.SkipWithError(miscount.c_str());
            return;
        }
        total += *work;
    }
    report(state, total, HostBoard::get().register_accesses_of(background_colour));
}
BENCHMARK(BM_FullScreenFill)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same fill with the cycle model on (docs/emulator.md, "Cycle model"): the same instructions,
// bytes and accesses, each instruction charged the Cortex-M4's cycles for its class. Its real time
// against BM_FullScreenFill's is what the model costs the instruction hook; simulated_s is the
// fill's duration on the chip as the model has it, cycles_per_instr the cycles it charged on
// average.
void BM_CycleModelFill(benchmark::State& state) {
    StartedImage* image = started_or_skip(state);
    if (image == nullptr) {
        return;
    }
    std::string error;
    if (!image->set_cycle_model(true, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Work total;
    for ([[maybe_unused]] auto _ : state) {
        const auto work = image->measure("background_colour", error);
        if (!work) {
            state.SkipWithError(error.c_str());
            break;
        }
        total += *work;
    }
    image->set_cycle_model(false, error);  // the other cases count one cycle per instruction
    report(state, total, HostBoard::get().register_accesses_of(background_colour));
    state.counters["cycles_per_instr"] =
        total.instructions == 0
            ? 0.0
            : static_cast<double>(total.cycles) / static_cast<double>(total.instructions);
}
BENCHMARK(BM_CycleModelFill)->Unit(benchmark::kMillisecond)->UseRealTime();

// A busy wait, SysCtlDelay(1000000): two million instructions that touch no register, the work
// where the instruction hook's own cost shows most. Argument 0 runs it at one cycle per
// instruction, 1 with the cycle model (three cycles a count, as on the chip).
void BM_CycleModelWait(benchmark::State& state) {
    StartedImage* image = started_or_skip(state);
    if (image == nullptr) {
        return;
    }
    std::string error;
    const auto delay = image->runner().symbols().address_of("SysCtlDelay(unsigned long)");
    if (!delay || !image->set_cycle_model(state.range(0) != 0, error)) {
        state.SkipWithError(delay ? error.c_str() : "the image has no SysCtlDelay");
        return;
    }
    constexpr std::uint32_t kCounts = 1'000'000;
    std::uint64_t cycles = 0;
    std::uint64_t instructions = 0;
    for ([[maybe_unused]] auto _ : state) {
        const std::uint64_t start = image->board().clock.now();
        const std::uint64_t counted = image->runner().instructions();
        if (image->runner().call(*delay, std::vector<std::uint32_t>{kCounts}, start + kCallLimit) !=
            emulator::RunEnd::Returned) {
            state.SkipWithError("SysCtlDelay did not return");
            break;
        }
        cycles += image->board().clock.now() - start;
        instructions += image->runner().instructions() - counted;
    }
    image->set_cycle_model(false, error);
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["instructions"] = static_cast<double>(instructions) / iterations;
    state.counters["cycles"] = static_cast<double>(cycles) / iterations;
}
BENCHMARK(BM_CycleModelWait)
    ->ArgName("model")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One screen after the start-up, counted from its entry to its return; the mix screen (1) gets its
// background and first row outside the count, and walks its highlight with the waits inside it.
void BM_Screen(benchmark::State& state) {
    const auto number = static_cast<int>(state.range(0));
    StartedImage* image = started_or_skip(state);
    if (image == nullptr) {
        return;
    }
    const std::string name = "screen_" + std::to_string(number) + "_display";
    Work total;
    for ([[maybe_unused]] auto _ : state) {
        std::string error;
        state.PauseTiming();
        const bool prepared = number != 1 || image->prepare_mix_screen(error);
        state.ResumeTiming();
        const auto work = prepared ? image->measure(name, error) : std::nullopt;
        if (!work) {
            state.SkipWithError(error.c_str());
            return;
        }
        total += *work;
    }
    HostBoard& host = HostBoard::get();
    if (number == 1) {
        prepare_host_mix_screen();
    }
    report(state, total, host.register_accesses_of(kHostScreens[number - 1]));
}
BENCHMARK(BM_Screen)->DenseRange(1, kScreenCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole presentation, TFT_screen_display_func: its background, the seventeen screens and the
// standing wait after each. Also the wall time of the emulation against the simulated duration.
void BM_Presentation(benchmark::State& state) {
    StartedImage* image = started_or_skip(state);
    if (image == nullptr) {
        return;
    }
    Work total;
    for ([[maybe_unused]] auto _ : state) {
        std::string error;
        const auto work = image->measure("TFT_screen_display_func", error);
        if (!work) {
            state.SkipWithError(error.c_str());
            return;
        }
        total += *work;
    }
    report(state, total, HostBoard::get().register_accesses_of(host_presentation_drawing));
    const double simulated = sim::Clock::seconds(total.cycles);
    state.counters["wall_s"] = total.wall_seconds / static_cast<double>(state.iterations());
    state.counters["wall_per_simulated"] = simulated > 0 ? total.wall_seconds / simulated : 0.0;
}
BENCHMARK(BM_Presentation)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// When each step of a main loop pass began (board cycles); the pass ends where the next begins.
struct Pass {
    std::uint64_t start;          // rtc_run entered
    std::uint64_t fill_start;     // background_colour entered
    std::uint64_t seconds_start;  // show_seconds entered
    std::uint64_t end;            // show_seconds returned
};

// How long the seconds stand whole on the panel after each pass but the last, read from the
// controller's recorded byte cycles: from the last byte the seconds' drawing sends to the first
// byte of the next pass's fill that lands on one of the display addresses they wrote.
struct SecondsShown {
    std::uint64_t shown_cycles = 0;
    std::uint64_t pass_cycles = 0;
};

SecondsShown seconds_shown(const std::vector<sim::DisplayController::Cycle>& cycles,
                           const std::vector<Pass>& passes) {
    using Kind = sim::DisplayController::CycleKind;
    struct Write {
        std::uint32_t address;
        std::uint64_t cycle;
    };
    // The data bytes with their display addresses: three address bytes, least significant first,
    // then data bytes at consecutive addresses.
    std::vector<Write> writes;
    std::array<std::uint32_t, 3> address_bytes{};
    unsigned address_count = 0;
    bool in_data_phase = false;
    std::uint32_t address = 0;
    for (const auto& cycle : cycles) {
        if (cycle.kind == Kind::AddressByte) {
            if (in_data_phase) {
                address_count = 0;
                in_data_phase = false;
            }
            if (address_count < address_bytes.size()) {
                address_bytes[address_count++] = cycle.byte;
            }
            address = address_bytes[0] | (address_bytes[1] << 8) | (address_bytes[2] << 16);
            continue;
        }
        in_data_phase = true;
        if (cycle.kind == Kind::DataWrite) {
            writes.push_back({address++, cycle.cycle});
        }
    }
    SecondsShown total;
    for (std::size_t k = 0; k + 1 < passes.size(); ++k) {
        std::vector<bool> seconds(sim::DisplayController::kMemorySize, false);
        std::uint64_t last_seconds_byte = 0;
        std::uint64_t hidden_at = 0;
        for (const Write& write : writes) {
            if (write.cycle >= passes[k].seconds_start && write.cycle < passes[k].end &&
                write.address < seconds.size()) {
                seconds[write.address] = true;
                last_seconds_byte = write.cycle;
            }
            if (hidden_at == 0 && write.cycle >= passes[k + 1].fill_start &&
                write.cycle < passes[k + 1].seconds_start && write.address < seconds.size() &&
                seconds[write.address]) {
                hidden_at = write.cycle;
            }
        }
        total.shown_cycles += hidden_at > last_seconds_byte ? hidden_at - last_seconds_byte : 0;
        total.pass_cycles += passes[k + 1].start - passes[k].start;
    }
    return total;
}

constexpr int kMainLoopPasses = 4;

void report_seconds_shown(benchmark::State& state, const std::string& prefix,
                          const SecondsShown& shown) {
    const auto passes = static_cast<double>(kMainLoopPasses - 1);
    state.counters[prefix + "pass_ms"] = sim::Clock::seconds(shown.pass_cycles) * 1000 / passes;
    state.counters[prefix + "shown_ms"] = sim::Clock::seconds(shown.shown_cycles) * 1000 / passes;
    state.counters[prefix + "shown_share"] =
        shown.pass_cycles == 0
            ? 0.0
            : static_cast<double>(shown.shown_cycles) / static_cast<double>(shown.pass_cycles);
}

// Passes of the main loop, in the image and in the host build.
void BM_MainLoopSeconds(benchmark::State& state) {
    StartedImage* image = started_or_skip(state);
    if (image == nullptr) {
        return;
    }
    sim::Board& board = image->board();
    for ([[maybe_unused]] auto _ : state) {
        board.display.clear_cycles();
        board.display.record_cycles(true);
        std::vector<Pass> passes;
        for (int pass = 0; pass < kMainLoopPasses; ++pass) {
            Pass times{};
            std::string error;
            times.start = board.clock.now();
            bool ran = image->measure("rtc_run", error).has_value();
            times.fill_start = board.clock.now();
            ran = ran && image->measure("background_colour", error).has_value();
            times.seconds_start = board.clock.now();
            ran = ran && image->measure("show_seconds", error).has_value();
            times.end = board.clock.now();
            if (!ran) {
                board.display.record_cycles(false);
                state.SkipWithError(error.c_str());
                return;
            }
            passes.push_back(times);
        }
        board.display.record_cycles(false);
        report_seconds_shown(state, "", seconds_shown(board.display.cycles(), passes));
        board.display.clear_cycles();
    }

    sim::Board& host = HostBoard::get().board();
    host.display.clear_cycles();
    host.display.record_cycles(true);
    std::vector<Pass> passes;
    for (int pass = 0; pass < kMainLoopPasses; ++pass) {
        Pass times{};
        times.start = host.clock.now();
        rtc_run();
        times.fill_start = host.clock.now();
        background_colour();
        times.seconds_start = host.clock.now();
        show_seconds();
        times.end = host.clock.now();
        passes.push_back(times);
    }
    host.display.record_cycles(false);
    report_seconds_shown(state, "host_", seconds_shown(host.display.cycles(), passes));
    host.display.clear_cycles();
}
BENCHMARK(BM_MainLoopSeconds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_benchmarks_with_target_image(argc, argv, "emu_bench");
}
