#include "tools/lib/run_sequence/screens_run.hpp"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/board_setup/fault_options.hpp"
#include "tools/lib/command_line/stop_on_signals.hpp"

namespace run_sequence {

command_line::ExitStatus present_screens(std::string_view program,
                                         const ScreensArguments& arguments, ScreenShooter& shooter,
                                         std::ostream& out, std::ostream& err) {
    command_line::CommandPaths paths;
    shooter.add_paths(paths);
    if (const command_line::ExitStatus refused =
            check_screens_output(arguments, program, std::move(paths), err);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    // From here to the end, the pictures' writing and a held window included.
    const command_line::StopOnSignals stop_on_signals;
    live_window::LiveRun live;
    if (std::string error;
        !live.open(arguments.live, std::string(program), arguments.scale, error)) {
        return command_line::fail(err, std::string(program) + " screens", error,
                                  command_line::ExitStatus::BadArguments);
    }
    if (const command_line::ExitStatus refused = shooter.open(err);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    recording::Recording recording{arguments.recording, arguments.scale, nullptr};
    std::vector<ScreenShot> shots;
    command_line::ExitStatus status = shooter.take(
        0, shots,
        {&recording, &live, arguments.trace, arguments.faults, arguments.strict_registers}, err);
    // A recording or trace that failed leaves every shot good: the pictures are written all the
    // same, and the status stays Failed. A presentation cut short is never written.
    const bool shot =
        shots.size() == static_cast<std::size_t>(kScreenCount) &&
        (status == command_line::ExitStatus::Success || status == command_line::ExitStatus::Failed);
    if (shot) {
        const command_line::ExitStatus written =
            write_screens(std::move(shots), arguments, program, out, err);
        status = status == command_line::ExitStatus::Success ? written : status;
        board_setup::write_fault_line(out, arguments.faults);
        if (recording.recorder) {
            recording.recorder->write_summary(out);
        }
        tracing::write_trace_lines(out, arguments.trace);
    }
    shooter.write_closing(out);
    out.flush();
    live.hold();
    return stop_on_signals.after_signal(status, err, std::string(program) + " screens");
}

command_line::ExitStatus present_screen(std::string_view program, const ScreenArguments& arguments,
                                        ScreenShooter& shooter, std::ostream& out,
                                        std::ostream& err) {
    command_line::CommandPaths paths;
    shooter.add_paths(paths);
    if (const command_line::ExitStatus refused =
            check_screen_output(arguments, program, std::move(paths), err);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    const command_line::StopOnSignals stop_on_signals;
    std::vector<ScreenShot> shots;
    command_line::ExitStatus status = shooter.take(
        arguments.number, shots,
        {nullptr, nullptr, arguments.trace, arguments.faults, arguments.strict_registers}, err);
    if (status == command_line::ExitStatus::Success) {
        status = write_screen(shots.front(), arguments, program, out, err);
    }
    if (status == command_line::ExitStatus::Success) {
        board_setup::write_fault_line(out, arguments.faults);
        tracing::write_trace_lines(out, arguments.trace);
    }
    shooter.write_closing(out);
    return stop_on_signals.after_signal(status, err, std::string(program) + " screen");
}

}  // namespace run_sequence
