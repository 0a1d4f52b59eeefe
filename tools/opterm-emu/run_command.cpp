#include "tools/opterm-emu/run_command.hpp"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "sim/board/board.hpp"
#include "tools/lib/board_state/image_state.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/lib/gdb_server/connection.hpp"
#include "tools/lib/gdb_server/session.hpp"
#include "tools/lib/run_options/run_options.hpp"
#include "tools/lib/run_sequence/board_processor.hpp"
#include "tools/lib/run_sequence/board_run.hpp"
#include "tools/opterm-emu/coverage_option.hpp"
#include "tools/opterm-emu/fast_forward_option.hpp"
#include "tools/opterm-emu/gdb_option.hpp"
#include "tools/opterm-emu/gdb_record.hpp"
#include "tools/opterm-emu/gdb_wait.hpp"
#include "tools/opterm-emu/image_argument.hpp"
#include "tools/opterm-emu/image_figures.hpp"
#include "tools/opterm-emu/image_state_steps.hpp"
#include "tools/opterm-emu/state_options.hpp"

namespace opterm_emu {

namespace {

// Once the main loop repaints, a run ends at the start of the next repaint after the deadline (at
// most 1 s later), so that the picture is a finished frame with the seconds on it, not one caught
// mid-repaint. (opterm-sim ends at a rest of the display bus instead; in the emulator the glyph
// decoding between the fill and the text rests the bus as long as the clock chip's reading does.)
constexpr const char* kRepaintStart = "background_colour";
constexpr std::uint64_t kLatestFinish = sim::Clock::kHz;

// The summary's words for how the run ended: entering a fault handler is the image parking the
// processor there, any other fault is the emulator stopping at the instruction that made it.
run_outputs::RunStop run_stop(emulator::RunEnd end, const std::optional<emulator::Fault>& fault) {
    if (end == emulator::RunEnd::Interrupted) {
        return {run_outputs::RunEnd::Interrupted, ""};
    }
    if (end != emulator::RunEnd::Fault) {
        return {};
    }
    if (fault && fault->kind == emulator::FaultKind::FaultHandlerReached) {
        return {run_outputs::RunEnd::Parked, ""};
    }
    return {run_outputs::RunEnd::Fault, fault ? emulator::fault_title(fault->kind) : ""};
}

// The image in the emulator, run alone or held by GDB (--gdb).
class ImageProcessor final : public run_sequence::BoardProcessor {
  public:
    ImageProcessor(const elf::ElfImage& image, std::string image_path,
                   std::optional<gdb_server::ListenAddress> gdb_address, bool fast_forward,
                   const CoverageRecording& coverage, StateOptions states, double seconds,
                   std::string no_reverse)
        : image_(image),
          image_path_(std::move(image_path)),
          gdb_address_(std::move(gdb_address)),
          fast_forward_(fast_forward),
          coverage_(coverage),
          states_(std::move(states)),
          deadline_cycle_(sim::Clock::cycles_from_seconds(seconds)),
          no_reverse_(std::move(no_reverse)) {}

    command_line::ExitStatus open(std::ostream& err) override {
        if (gdb_address_) {
            std::string error;
            listener_ = gdb_server::Listener::open(*gdb_address_, error);
            if (!listener_) {
                return command_line::fail(err, "opterm-emu run", "--gdb: " + error,
                                          command_line::ExitStatus::Failed);
            }
        }
        return command_line::ExitStatus::Success;
    }

    command_line::ExitStatus attach(sim::Board& board, std::ostream& err) override {
        std::string error;
        emulator_ = emulator::Emulator::create(board, image_, error);
        if (!emulator_) {
            return command_line::fail(err, "opterm-emu run", "cannot load the image: " + error,
                                      command_line::ExitStatus::Failed);
        }
        emulator_->set_fast_forward(fast_forward_);
        return coverage_.start(*emulator_, err);
    }

    void add_paths(command_line::CommandPaths& paths) const override {
        paths.read("the image", image_path_);
        coverage_.add_paths(paths);
        add_state_paths(states_, paths);
    }

    command_line::ExitStatus start_from(sim::Board& board, std::ostream& err) override {
        emulator_->reset();
        const command_line::ExitStatus loaded =
            load_state_option(states_, *emulator_, board, "opterm-emu run", err, deadline_cycle_);
        if (loaded == command_line::ExitStatus::Success && emulator_->rests_after_call()) {
            // Nothing has run or been written yet: the run ends here, as at any refused state.
            return command_line::fail(
                err, "opterm-emu run",
                "--load-state: '" + *states_.load + "' " + board_state::kSavedBetweenCalls,
                command_line::ExitStatus::BadArguments);
        }
        return loaded;
    }

    bool shows_progress() const override { return !listener_; }

    void record_into(board_setup::InputRecorder& recorder) override { recorder_ = &recorder; }

    std::string replay_debugger(std::vector<board_setup::OutsideInput> entries) override {
        if (!entries.empty() && states_.save_at) {
            return "its GDB entries do not go with --save-state FILE@S";
        }
        replayed_ = std::move(entries);
        return "";
    }

    run_outputs::RunStop run(sim::Board& board, std::uint64_t deadline_cycle,
                             std::ostream& err) override {
        const gdb_server::RunPlan plan{
            deadline_cycle,
            {emulator_->symbols().address_of(kRepaintStart), kLatestFinish},
            no_reverse_};
        if (listener_) {
            end_ = serve_gdb(board, plan, err);
            return run_stop(end_, emulator_->fault());
        }
        if (!replayed_.empty()) {
            const GdbReplayEnd replayed =
                replay_gdb_entries(*emulator_, board, replayed_, plan.finish.finish_at);
            if (!replayed.error.empty()) {
                command_line::write_error(err, "opterm-emu run", "--replay: " + replayed.error);
                save_failed_ = true;
            }
            if (replayed.end != emulator::RunEnd::Deadline) {
                end_ = replayed.end;
                return run_stop(end_, emulator_->fault());
            }
        }
        if (states_.save_at) {
            // Up to the second of the state, exactly there (a finish point's look goes on, so
            // that the rest of the run ends where the run that never stopped ends).
            const emulator::RunFinish at_once{plan.finish.finish_at, 0};
            end_ = emulator_->run_until(sim::Clock::cycles_from_seconds(*states_.save_at), at_once);
            if (end_ != emulator::RunEnd::Deadline) {
                return run_stop(end_, emulator_->fault());
            }
            // A state that cannot be written is reported now and fails the run at its end.
            save_failed_ = !save_state_option(states_, *emulator_, board, "opterm-emu run", err);
        }
        end_ = emulator_->run_until(plan.deadline_cycle, plan.finish);
        if (states_.save && !states_.save_at && end_ != emulator::RunEnd::Fault &&
            !save_state_option(states_, *emulator_, board, "opterm-emu run", err)) {
            save_failed_ = true;
        }
        return run_stop(end_, emulator_->fault());
    }

    // The run's coverage file, written whatever way the run ended (a run refused before it started
    // has nothing to write).
    command_line::ExitStatus write_coverage(command_line::ExitStatus status, std::ostream& err) {
        return emulator_ ? coverage_.finish(*emulator_, image_, status, err) : status;
    }

    // A state that could not be written, or a replay that lost its way: the run fails at its end.
    bool save_failed() const { return save_failed_; }

    void write_closing(const sim::Board& /*board*/, std::ostream& out, std::ostream& err) override {
        write_image_figures(out, image_figures(*emulator_));
        if (end_ == emulator::RunEnd::Fault) {
            emulator_->write_fault_report(err);
        }
    }

  private:
    // Holds the image at its reset entry until GDB connects, then lets GDB drive the run.
    emulator::RunEnd serve_gdb(sim::Board& board, const gdb_server::RunPlan& plan,
                               std::ostream& err) {
        const auto connection = await_gdb({*listener_, gdb_address_->host, image_path_},
                                          "opterm-emu run", emulator_->pc(), err);
        if (!connection) {
            return emulator::RunEnd::Interrupted;
        }
        const gdb_server::SessionRecorder record =
            recorder_ != nullptr ? record_session(*recorder_, *emulator_, board)
                                 : gdb_server::SessionRecorder{};
        return gdb_server::serve(*connection, *emulator_, board, plan, err, listener_.get(), record)
            .run_end;
    }

    const elf::ElfImage& image_;
    std::string image_path_;
    std::optional<gdb_server::ListenAddress> gdb_address_;
    bool fast_forward_ = true;
    const CoverageRecording& coverage_;
    StateOptions states_;
    std::uint64_t deadline_cycle_ = 0;
    std::string no_reverse_;
    bool save_failed_ = false;
    board_setup::InputRecorder* recorder_ = nullptr;   // with --record
    std::vector<board_setup::OutsideInput> replayed_;  // with --replay: GDB's entries
    std::unique_ptr<gdb_server::Listener> listener_;
    std::unique_ptr<emulator::Emulator> emulator_;
    emulator::RunEnd end_ = emulator::RunEnd::Deadline;
};

// Why GDB may not run the image backwards with these options: each feeds or watches the board
// from outside, where a replay would meet it a second time.
std::string no_reverse(const run_options::RunOptions& options) {
    if (options.record) {
        return "--record keeps the run's one timeline";
    }
    if (options.vcd) {
        return "--vcd writes the trace as the run goes";
    }
    if (options.uart_in) {
        return "--uart-in's bytes come once";
    }
    if (!options.faults.empty()) {
        return "--fault's faults come once";
    }
    if (options.recording.wanted()) {
        return "the recording takes its frames as the run goes";
    }
    if (options.live.window) {
        return "the window shows the run as it goes";
    }
    return "";
}

}  // namespace

command_line::ExitStatus run_command(const std::vector<std::string>& args, std::ostream& out,
                                     std::ostream& err) {
    if (const std::string problem = image_argument_problem(args, "opterm-emu run", " ...");
        !problem.empty()) {
        return command_line::fail(err, "opterm-emu run", problem,
                                  command_line::ExitStatus::BadArguments);
    }
    std::string error;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    std::optional<gdb_server::ListenAddress> gdb_address;
    if (!take_gdb_options(rest, gdb_address, error)) {
        return command_line::fail(err, "opterm-emu run", error,
                                  command_line::ExitStatus::BadArguments);
    }
    const bool fast_forward = take_fast_forward_option(rest);
    std::optional<std::string> coverage_path;
    if (!take_coverage_option(rest, coverage_path, error)) {
        return command_line::fail(err, "opterm-emu run", error,
                                  command_line::ExitStatus::BadArguments);
    }
    StateOptions states;
    if (!take_state_options(rest, states, error)) {
        return command_line::fail(err, "opterm-emu run", error,
                                  command_line::ExitStatus::BadArguments);
    }
    const auto options = run_options::parse_run(rest, error);
    if (!options) {
        return command_line::fail(err, "opterm-emu run", error,
                                  command_line::ExitStatus::BadArguments);
    }
    if (const std::string refused = state_options_problem(states, options->seconds, gdb_address);
        !refused.empty()) {
        return command_line::fail(err, "opterm-emu run", refused,
                                  command_line::ExitStatus::BadArguments);
    }
    if (options->replay && gdb_address) {
        return command_line::fail(err, "opterm-emu run",
                                  "--replay does not go with --gdb: the record drives the run",
                                  command_line::ExitStatus::BadArguments);
    }
    const auto image = elf::load_elf(args.front(), error);
    if (!image) {
        return command_line::fail(err, "opterm-emu run", "cannot load the image: " + error,
                                  command_line::ExitStatus::Failed);
    }
    CoverageRecording coverage;
    if (const command_line::ExitStatus refused =
            coverage.prepare(coverage_path, args.front(), "opterm-emu run", err);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    ImageProcessor processor(*image, args.front(), std::move(gdb_address), fast_forward, coverage,
                             std::move(states), options->seconds, no_reverse(*options));
    const command_line::ExitStatus status =
        run_sequence::run_on_board("opterm-emu", *options, processor, out, err);
    return processor.write_coverage(
        processor.save_failed() && status == command_line::ExitStatus::Success
            ? command_line::ExitStatus::Failed
            : status,
        err);
}

}  // namespace opterm_emu
