#include "tools/lib/run_sequence/board_run.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sim/board/board.hpp"
#include "sim/chips/display_controller.hpp"
#include "sim/faults/fault_plan.hpp"
#include "tools/lib/board_setup/memory_images.hpp"
#include "tools/lib/board_setup/outside_inputs.hpp"
#include "tools/lib/board_setup/uart_input.hpp"
#include "tools/lib/command_line/stop_on_signals.hpp"
#include "tools/lib/live_window/live_run.hpp"
#include "tools/lib/pictures/picture_scale.hpp"
#include "tools/lib/recording/frame_recorder.hpp"
#include "tools/lib/run_outputs/progress.hpp"
#include "tools/lib/run_outputs/run_summary.hpp"
#include "tools/lib/tracing/board_tracing.hpp"

namespace run_sequence {

namespace {

using command_line::ExitStatus;

// Saves the memory images, closes the trace, writes the panel and ends the recording, each whether
// or not another failed: each failure is one line on `err`, and `written` says which outputs are
// not where the summary would name them. Success, or Failed when any failed.
ExitStatus write_outputs(sim::Board& board, const run_options::RunOptions& options,
                         tracing::BoardTracing* trace, recording::FrameRecorder* recorder,
                         std::string_view program, run_outputs::WrittenOutputs& written,
                         std::ostream& err) {
    ExitStatus status = ExitStatus::Success;
    const auto failed = [&](const std::string& who, const std::string& what) {
        status = command_line::fail(err, who, what, ExitStatus::Failed);
    };
    if (const std::string unsaved = board.save_images(); !unsaved.empty()) {
        failed(std::string(program), unsaved);
    }
    std::string error;
    if (trace != nullptr && !trace->close(error)) {
        written.trace = false;
        failed(std::string(program), "cannot write the bus trace: " + error);
    }
    if (!pictures::write_scaled_png(options.png, sim::DisplayController::kWidth,
                                    sim::DisplayController::kHeight, board.display.panel_rgb(),
                                    options.scale, &error)) {
        written.png = false;
        failed(std::string(program), "cannot write the panel picture: " + error);
    }
    if (recorder != nullptr) {
        if (const std::string unwritten = recorder->finish(); !unwritten.empty()) {
            failed(std::string(program) + " run", unwritten);
        }
    }
    return status;
}

}  // namespace

ExitStatus run_on_board(std::string_view program, run_options::RunOptions options,
                        BoardProcessor& processor, std::ostream& out, std::ostream& err) {
    const std::string command = std::string(program) + " run";
    // For the whole command: a signal before the run ends it at its first safe point, one after it
    // lets the outputs be written and the held window close.
    const command_line::StopOnSignals stop_on_signals;
    command_line::CommandPaths paths;
    processor.add_paths(paths);
    if (const command_line::PathRefusal refused =
            run_options::prepare_run_outputs(options, program, std::move(paths))) {
        return command_line::fail(err, command, refused.text, refused.status);
    }
    live_window::LiveRun live;
    if (std::string error; !live.open(options.live, std::string(program), options.scale, error)) {
        return command_line::fail(err, command, error, ExitStatus::BadArguments);
    }
    if (const ExitStatus refused = processor.open(err); refused != ExitStatus::Success) {
        return refused;
    }
    std::shared_ptr<board_setup::UartInput> uart_input;
    if (options.uart_in) {
        std::string error;
        uart_input = board_setup::UartInput::open(*options.uart_in, STDIN_FILENO, error);
        if (!uart_input) {
            return command_line::fail(err, command, "--uart-in: " + error, ExitStatus::Failed);
        }
    }

    std::optional<std::vector<board_setup::OutsideInput>> replayed;
    if (options.replay) {
        std::string text;
        if (std::ifstream in(*options.replay, std::ios::binary); in) {
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            return command_line::fail(err, command,
                                      "--replay: cannot read '" + *options.replay + "'",
                                      ExitStatus::Failed);
        }
        std::string error;
        replayed = board_setup::parse_outside_inputs(text, error);
        if (replayed) {
            std::vector<board_setup::OutsideInput> debugger;
            std::copy_if(
                replayed->begin(), replayed->end(), std::back_inserter(debugger),
                [](const board_setup::OutsideInput& input) { return input.from_debugger(); });
            error = processor.replay_debugger(std::move(debugger));
        }
        if (!replayed || !error.empty()) {
            return command_line::fail(err, command, "--replay: '" + *options.replay + "': " + error,
                                      ExitStatus::BadArguments);
        }
    }
    auto board = std::make_unique<sim::Board>();
    board->bus.set_strict_registers(options.strict_registers);
    if (const ExitStatus refused = processor.attach(*board, err); refused != ExitStatus::Success) {
        return refused;
    }
    if (const ExitStatus refused =
            board_setup::attach_memory_images(*board,
                                              {options.fram_image, options.flash_image,
                                               options.image_snapshot, options.wait_for_images},
                                              program, err);
        refused != ExitStatus::Success) {
        return refused;
    }
    if (const ExitStatus refused = processor.start_from(*board, err);
        refused != ExitStatus::Success) {
        return refused;
    }
    std::unique_ptr<tracing::BoardTracing> trace;
    if (options.vcd) {
        std::string error;
        trace = tracing::BoardTracing::open(*board, *options.vcd, options.trace, error);
        if (!trace) {
            return command_line::fail(err, program, "cannot write the bus trace: " + error,
                                      ExitStatus::Failed);
        }
    }
    // The trace sees the receive line from its first start bit on.
    board_setup::InputRecorder recorder_of_inputs;
    if (options.record) {
        processor.record_into(recorder_of_inputs);
    }
    if (uart_input && options.record) {
        recorder_of_inputs.stream(*board, uart_input);
    } else if (uart_input) {
        board_setup::stream_to_uart(board->uart0, uart_input);
    }
    if (replayed && board_setup::replay_outside_inputs(*board, std::move(*replayed))) {
        options.uart_in = *options.replay;  // the summary counts the replayed bytes as sent ones
    }
    std::unique_ptr<recording::FrameRecorder> recorder;
    if (options.recording.wanted()) {
        std::string error;
        recorder = recording::FrameRecorder::start(board->clock, board->display, options.recording,
                                                   options.scale, error);
        if (!recorder) {
            return command_line::fail(err, command, error, ExitStatus::Failed);
        }
    }

    sim::arm_faults(*board, options.faults);
    auto progress =
        processor.shows_progress()
            ? run_outputs::start_progress(board->clock, options.seconds, options.progress, err)
            : nullptr;
    live.start(board->clock, board->display);
    const auto wall_start = std::chrono::steady_clock::now();
    const run_outputs::RunStop ended =
        processor.run(*board, sim::Clock::cycles_from_seconds(options.seconds), err);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_start;
    progress.reset();
    const std::string unshown = live.finish();
    run_outputs::WrittenOutputs written;
    ExitStatus outputs =
        write_outputs(*board, options, trace.get(), recorder.get(), program, written, err);
    if (!unshown.empty()) {
        outputs = command_line::fail(err, command, unshown, ExitStatus::Failed);
    }

    if (options.record) {
        if (ended.end == run_outputs::RunEnd::Interrupted && !board->power_lost_at) {
            recorder_of_inputs.stopped(*board, command_line::stop_cause());
        }
        if (const std::string unwritten = recorder_of_inputs.write(*options.record);
            !unwritten.empty()) {
            return command_line::fail(err, command, "--record: " + unwritten, ExitStatus::Failed);
        }
    }
    const run_outputs::RunStop stop = run_outputs::with_power_loss(ended, *board);
    run_outputs::write_run_summary(out, *board, wall.count(), options,
                                   board->uart0.receive_counts().sent, stop, written);
    if (recorder) {
        recorder->write_summary(out);
    }
    if (uart_input && !uart_input->read_error().empty()) {
        command_line::write_error(err, command, "--uart-in: " + uart_input->read_error());
    }
    board_setup::write_snapshot_note(out, *board);
    processor.write_closing(*board, out, err);
    out.flush();
    live.hold();
    // The run's own end (interrupted, the firmware stopped) says more than an output that failed.
    const ExitStatus ran = run_outputs::run_stop_status(stop);
    return stop_on_signals.after_signal(ran != ExitStatus::Success ? ran : outputs, err, command);
}

}  // namespace run_sequence
