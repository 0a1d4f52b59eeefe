#include "tools/opterm-sim/screens_command.hpp"

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "firmware/app/start_up.hpp"
#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/fills.hpp"
#include "firmware/screens/screens.hpp"
#include "firmware/startup/startup.hpp"
#include "sim/board/board.hpp"
#include "sim/board/runner.hpp"
#include "sim/faults/fault_plan.hpp"
#include "tools/lib/command_line/stop_on_signals.hpp"
#include "tools/lib/run_outputs/bus_fault_report.hpp"
#include "tools/lib/run_outputs/drawing_meter.hpp"
#include "tools/lib/run_sequence/screen_shooter.hpp"
#include "tools/lib/run_sequence/screens_run.hpp"

namespace opterm_sim {

namespace {

constexpr void (*kScreenFunctions[run_sequence::kScreenCount])() = {
    screen_1_display,  screen_2_display,  screen_3_display,  screen_4_display,  screen_5_display,
    screen_6_display,  screen_7_display,  screen_8_display,  screen_9_display,  screen_10_display,
    screen_11_display, screen_12_display, screen_13_display, screen_14_display, screen_15_display,
    screen_16_display, screen_17_display,
};

constexpr std::uint16_t kStanding = 10000;  // the presentation's Delay_ms count after each screen

// What the firmware run does and collects. The run reaches it through one pointer, since the
// runner takes a plain function as entry.
struct Job {
    sim::Board* board = nullptr;
    int only = 0;  // 0: the whole presentation; 1..17: that screen alone
    const sim::FaultPlan* faults = nullptr;
    bool strict_registers = false;
    std::vector<run_sequence::ScreenShot> shots;
    std::optional<run_outputs::DrawingMeter> meter;
};
Job* g_job = nullptr;

void start_meter(int /*number*/) {
    g_job->meter.emplace(*g_job->board);
}

void take_shot(int number) {
    run_sequence::ScreenShot shot;
    shot.number = number;
    shot.figures = g_job->meter->stop();
    g_job->meter.reset();
    shot.panel = g_job->board->display.panel_rgb();
    g_job->shots.push_back(std::move(shot));
}

// Reset entry of the run: the firmware's variables zeroed, main's start-up up to its second screen
// clear, then the screens.
void job_entry() {
    zero_firmware_ram();
    start_up();
    if (g_job->only == 0) {
        // Static, so that no destructor is left behind if the run is stopped inside a screen.
        static const PresentationHooks kHooks{start_meter, take_shot};
        present_step_by_step(kHooks);
    } else {
        prepare_screen_alone(g_job->only);
        start_meter(g_job->only);
        draw_screen(g_job->only);
        take_shot(g_job->only);
    }
}

// Runs the job on a fresh board, recorded if `recording` asks; 0 when the firmware returned, else
// the exit status.
command_line::ExitStatus run_job(Job& job, recording::Recording* recording,
                                 live_window::LiveRun* live, const tracing::TraceRequest& trace,
                                 std::ostream& err) {
    auto board = std::make_unique<sim::Board>();
    if (std::string error;
        recording != nullptr && !recording->start(board->clock, board->display, error)) {
        return command_line::fail(err, "opterm-sim screens", error,
                                  command_line::ExitStatus::Failed);
    }
    std::string trace_error;
    auto tracing = tracing::BoardTracing::open_requested(*board, trace, trace_error);
    if (!trace_error.empty()) {
        return command_line::fail(err, "opterm-sim screens",
                                  "cannot write the bus trace: " + trace_error,
                                  command_line::ExitStatus::Failed);
    }
    if (job.faults != nullptr) {
        sim::arm_faults(*board, *job.faults);
    }
    board->bus.set_strict_registers(job.strict_registers);
    if (live != nullptr) {
        live->start(board->clock, board->display);
    }
    job.board = board.get();
    g_job = &job;
    const sim::RunEnd end = sim::run_until(
        *board, sim::Clock::cycles_from_seconds(run_sequence::kScreensDeadlineSeconds), job_entry);
    job.meter.reset();
    g_job = nullptr;
    job.board = nullptr;
    // Each of these is finished whether or not another failed; the first failure sets the status.
    command_line::ExitStatus status = command_line::ExitStatus::Success;
    const auto failed = [&](const std::string& what) {
        status =
            command_line::fail(err, "opterm-sim screens", what, command_line::ExitStatus::Failed);
    };
    if (const std::string unshown = live != nullptr ? live->finish() : ""; !unshown.empty()) {
        failed(unshown);
    }
    if (recording != nullptr) {
        if (const std::string unwritten = recording->finish(); !unwritten.empty()) {
            failed(unwritten);
        }
    }
    // Closed however the run ended: an interrupted run leaves a complete trace too.
    if (tracing && !tracing->close(trace_error)) {
        failed("cannot write the bus trace: " + trace_error);
    }
    if (end == sim::RunEnd::Fault) {
        const std::string during = job.only == 0 ? "the presentation of the screens"
                                                 : "screen " + std::to_string(job.only);
        run_outputs::write_bus_fault_report(err, "opterm-sim", *board, *board->bus_fault, during);
        return command_line::ExitStatus::FirmwareStopped;
    }
    if (end == sim::RunEnd::Interrupted) {
        return command_line::fail(
            err, "opterm-sim",
            command_line::interrupted_text(board->clock.now()) + "; no pictures written",
            command_line::ExitStatus::Interrupted);
    }
    if (end == sim::RunEnd::Parked) {
        return command_line::fail(err, "opterm-sim",
                                  "the firmware parked the processor in a fault handler",
                                  command_line::ExitStatus::FirmwareStopped);
    }
    if (end == sim::RunEnd::Deadline) {
        run_sequence::report_screens_unfinished(err, "opterm-sim");
        return command_line::ExitStatus::Failed;
    }
    return status;
}

}  // namespace

void present_step_by_step(const PresentationHooks& hooks) {
    background_colour();
    rows = 0;
    for (int number = 1; number <= run_sequence::kScreenCount; ++number) {
        if (hooks.starting) {
            hooks.starting(number);
        }
        draw_screen(number);
        if (hooks.shown) {
            hooks.shown(number);
        }
        Delay_ms(kStanding);
    }
}

void prepare_screen_alone(int number) {
    if (number == 1) {
        background_colour();
        rows = 0;
    }
}

void draw_screen(int number) {
    kScreenFunctions[number - 1]();
}

command_line::ExitStatus take_screen_shots(int only, std::vector<run_sequence::ScreenShot>& shots,
                                           std::ostream& err, recording::Recording* recording,
                                           live_window::LiveRun* live,
                                           const tracing::TraceRequest& trace,
                                           const sim::FaultPlan& faults, bool strict_registers) {
    Job job;
    job.only = only;
    job.faults = &faults;
    job.strict_registers = strict_registers;
    const command_line::ExitStatus status = run_job(job, recording, live, trace, err);
    shots.insert(shots.end(), std::make_move_iterator(job.shots.begin()),
                 std::make_move_iterator(job.shots.end()));
    return status;
}

namespace {

// The firmware compiled for the host takes the shots.
class HostShooter final : public run_sequence::ScreenShooter {
  public:
    command_line::ExitStatus take(int only, std::vector<run_sequence::ScreenShot>& shots,
                                  const run_sequence::ShotRun& run, std::ostream& err) override {
        return take_screen_shots(only, shots, err, run.recording, run.live, run.trace, run.faults,
                                 run.strict_registers);
    }
};

}  // namespace

command_line::ExitStatus screens_command(const command_line::Args& args, std::ostream& out,
                                         std::ostream& err) {
    std::string error;
    const auto arguments = run_sequence::parse_screens_arguments(args, "opterm-sim", error);
    if (!arguments) {
        return command_line::fail(err, "opterm-sim screens", error,
                                  command_line::ExitStatus::BadArguments);
    }
    HostShooter shooter;
    return run_sequence::present_screens("opterm-sim", *arguments, shooter, out, err);
}

command_line::ExitStatus screen_command(const command_line::Args& args, std::ostream& out,
                                        std::ostream& err) {
    std::string error;
    const auto arguments = run_sequence::parse_screen_arguments(args, "opterm-sim", error);
    if (!arguments) {
        return command_line::fail(err, "opterm-sim screen", error,
                                  command_line::ExitStatus::BadArguments);
    }
    HostShooter shooter;
    return run_sequence::present_screen("opterm-sim", *arguments, shooter, out, err);
}

}  // namespace opterm_sim
