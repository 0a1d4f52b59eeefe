#include "tools/opterm-emu/screens_command.hpp"

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/board/board.hpp"
#include "sim/faults/fault_plan.hpp"
#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/command_line/stop_on_signals.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/lib/emulator/memory_map.hpp"
#include "tools/lib/gdb_server/session.hpp"
#include "tools/lib/run_outputs/drawing_meter.hpp"
#include "tools/lib/run_sequence/screen_shooter.hpp"
#include "tools/lib/run_sequence/screens_run.hpp"
#include "tools/opterm-emu/fast_forward_option.hpp"
#include "tools/opterm-emu/gdb_option.hpp"
#include "tools/opterm-emu/image_argument.hpp"
#include "tools/opterm-emu/image_state_steps.hpp"

namespace opterm_emu {

namespace {

constexpr std::uint32_t kStanding = 10000;  // the presentation's Delay_ms count after each screen

// Where the image is entered, by its symbols.
struct Entries {
    std::uint32_t main = 0;
    std::uint32_t start_up = 0;
    std::uint32_t background_colour = 0;
    std::uint32_t rows = 0;  // the mix screen's step counter, a variable
    std::uint32_t delay_ms = 0;
    std::array<std::uint32_t, run_sequence::kScreenCount> screens{};
};

std::string screen_function(int number) {
    return "screen_" + std::to_string(number) + "_display";
}

// The entries, or nullopt with a message on `err` naming what the image lacks.
std::optional<Entries> find_entries(const elf::SymbolTable& symbols, std::string_view command,
                                    std::ostream& err) {
    Entries entries;
    std::vector<std::pair<std::string, std::uint32_t*>> wanted = {
        {"main", &entries.main},
        {"start_up", &entries.start_up},
        {"background_colour", &entries.background_colour},
        {"rows", &entries.rows},
        {"Delay_ms", &entries.delay_ms},
    };
    for (int number = 1; number <= run_sequence::kScreenCount; ++number) {
        wanted.emplace_back(screen_function(number), &entries.screens[number - 1]);
    }
    for (const auto& [name, address] : wanted) {
        const auto found = symbols.address_of(name);
        if (!found) {
            command_line::write_error(err, command,
                                      "the image has no symbol '" + std::string(name) + "'");
            return std::nullopt;
        }
        *address = *found;
    }
    if (!emulator::memory::in_sram(entries.rows) || !emulator::memory::in_sram(entries.rows + 3)) {
        command_line::write_error(err, command, "the image's 'rows' is no variable in SRAM");
        return std::nullopt;
    }
    return entries;
}

// One run of the image: each step either ends as expected or ends the run with its exit status.
class ImageRun {
  public:
    ImageRun(sim::Board& board, emulator::Emulator& emulator, std::ostream& err)
        : board_(board),
          emulator_(emulator),
          err_(err),
          deadline_(sim::Clock::cycles_from_seconds(run_sequence::kScreensDeadlineSeconds)) {}

    command_line::ExitStatus status() const { return status_; }

    bool run_to(std::uint32_t address) {
        return ended_as(emulator_.run_to(address, deadline_), emulator::RunEnd::Reached);
    }

    bool call(std::uint32_t address, std::span<const std::uint32_t> arguments = {}) {
        return ended_as(emulator_.call(address, arguments, deadline_), emulator::RunEnd::Returned);
    }

    // A variable of the image set as code of the image would set it.
    bool write_word(std::uint32_t address, std::uint32_t value) {
        const std::array<std::uint8_t, 4> bytes = {
            static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        if (emulator_.cpu().write(address, bytes)) {
            return true;
        }
        command_line::write_error(err_, "opterm-emu",
                                  "cannot write the word at " + emulator_.name_of(address));
        status_ = command_line::ExitStatus::FirmwareStopped;
        return false;
    }

    // The screen function at `address`, measured, and the panel as it returns.
    bool shoot(int number, std::uint32_t address, std::vector<run_sequence::ScreenShot>& shots) {
        run_outputs::DrawingMeter meter(board_);
        if (!call(address)) {
            return false;
        }
        run_sequence::ScreenShot shot;
        shot.number = number;
        shot.figures = meter.stop();
        shot.panel = board_.display.panel_rgb();
        shots.push_back(std::move(shot));
        return true;
    }

  private:
    bool ended_as(emulator::RunEnd end, emulator::RunEnd expected) {
        if (end == expected) {
            return true;
        }
        if (end == emulator::RunEnd::Interrupted) {
            command_line::write_error(
                err_, "opterm-emu",
                command_line::interrupted_text(board_.clock.now()) + "; no pictures written");
            status_ = command_line::ExitStatus::Interrupted;
        } else if (end == emulator::RunEnd::Deadline) {
            run_sequence::report_screens_unfinished(err_, "opterm-emu");
            status_ = command_line::ExitStatus::Failed;
        } else {
            emulator_.write_fault_report(err_);
            status_ = command_line::ExitStatus::FirmwareStopped;
        }
        return false;
    }

    sim::Board& board_;
    emulator::Emulator& emulator_;
    std::ostream& err_;
    std::uint64_t deadline_;
    command_line::ExitStatus status_ = command_line::ExitStatus::Success;
};

// The presentation step by step, or one screen alone; false once a step failed.
bool present(ImageRun& run, const Entries& entries, int only,
             std::vector<run_sequence::ScreenShot>& shots, bool from_state) {
    if (!from_state && (!run.run_to(entries.main) || !run.call(entries.start_up))) {
        return false;
    }
    if (only <= 1) {
        // The mix screen draws over a background it does not fill itself, and its highlight
        // starts from the first row.
        if (!run.call(entries.background_colour) || !run.write_word(entries.rows, 0)) {
            return false;
        }
    }
    if (only != 0) {
        return run.shoot(only, entries.screens[only - 1], shots);
    }
    const std::array<std::uint32_t, 1> standing = {kStanding};
    for (int number = 1; number <= run_sequence::kScreenCount; ++number) {
        if (!run.shoot(number, entries.screens[number - 1], shots) ||
            !run.call(entries.delay_ms, standing)) {
            return false;
        }
    }
    return true;
}

// The command line names the image first: false with a message otherwise.
bool names_image_first(const std::vector<std::string>& args, std::string_view command,
                       std::string_view rest, std::ostream& err) {
    const std::string problem = image_argument_problem(args, command, rest);
    if (!problem.empty()) {
        command_line::write_error(err, command, problem);
    }
    return problem.empty();
}

std::optional<elf::ElfImage> load_image(const std::string& path, std::string_view command,
                                        std::ostream& err) {
    std::string error;
    auto image = elf::load_elf(path, error);
    if (!image) {
        command_line::write_error(err, command, "cannot load the image: " + error);
    }
    return image;
}

}  // namespace

ImageScreenShots take_image_screen_shots(
    const elf::ElfImage& image, int only, std::string_view command, std::ostream& err,
    recording::Recording* recording, live_window::LiveRun* live, const tracing::TraceRequest& trace,
    const GdbWait* gdb, const sim::FaultPlan& faults, bool strict_registers, bool fast_forward,
    const CoverageRecording* coverage, const StateOptions& states) {
    ImageScreenShots result;
    auto board = std::make_unique<sim::Board>();
    std::string error;
    const auto emulator = emulator::Emulator::create(*board, image, error);
    if (!emulator) {
        command_line::write_error(err, command, "cannot load the image: " + error);
        result.status = command_line::ExitStatus::Failed;
        return result;
    }
    emulator->set_fast_forward(fast_forward);
    if (coverage != nullptr) {
        result.status = coverage->start(*emulator, err);
        if (result.status != command_line::ExitStatus::Success) {
            return result;
        }
    }
    const auto entries = find_entries(emulator->symbols(), command, err);
    if (!entries) {
        result.status = command_line::ExitStatus::BadArguments;
        return result;
    }
    // Before anything watches the board, as the reset would be.
    emulator->reset();
    if (const command_line::ExitStatus refused =
            load_state_option(states, *emulator, *board, std::string(command), err);
        refused != command_line::ExitStatus::Success) {
        result.status = refused;
        return result;
    }
    if (recording != nullptr && !recording->start(board->clock, board->display, error)) {
        command_line::write_error(err, command, error);
        result.status = command_line::ExitStatus::Failed;
        return result;
    }
    auto tracing = tracing::BoardTracing::open_requested(*board, trace, error);
    if (!error.empty()) {
        command_line::write_error(err, command, "cannot write the bus trace: " + error);
        result.status = command_line::ExitStatus::Failed;
        return result;
    }
    sim::arm_faults(*board, faults);
    board->bus.set_strict_registers(strict_registers);
    if (live != nullptr) {
        live->start(board->clock, board->display);
    }
    std::unique_ptr<gdb_server::Attachment> debugger;
    if (gdb != nullptr) {
        auto connection = await_gdb(*gdb, command, emulator->pc(), err);
        if (connection) {
            debugger = std::make_unique<gdb_server::Attachment>(std::move(connection), *emulator,
                                                                *board, err);
        }
        if (!debugger || !debugger->hold()) {
            command_line::write_error(
                err, command,
                command_line::interrupted_text(board->clock.now()) + "; no pictures written");
            result.status = command_line::ExitStatus::Interrupted;
        }
    }
    if (result.status == command_line::ExitStatus::Success) {
        ImageRun run(*board, *emulator, err);
        if (!present(run, *entries, only, result.shots, states.load.has_value())) {
            result.status = run.status();
        } else if (states.save &&
                   !save_state_option(states, *emulator, *board, std::string(command), err)) {
            result.status = command_line::ExitStatus::Failed;
        }
    }
    debugger.reset();  // GDB learns that the program exited
    if (const std::string unshown = live != nullptr ? live->finish() : ""; !unshown.empty()) {
        command_line::write_error(err, command, unshown);
        result.status = result.status == command_line::ExitStatus::Success
                            ? command_line::ExitStatus::Failed
                            : result.status;
    }
    if (recording != nullptr) {
        if (const std::string unwritten = recording->finish(); !unwritten.empty()) {
            command_line::write_error(err, command, unwritten);
            result.status = result.status == command_line::ExitStatus::Success
                                ? command_line::ExitStatus::Failed
                                : result.status;
        }
    }
    // Closed however the run ended: an interrupted run leaves a complete trace too.
    if (tracing && !tracing->close(error)) {
        command_line::write_error(err, command, "cannot write the bus trace: " + error);
        result.status = result.status == command_line::ExitStatus::Success
                            ? command_line::ExitStatus::Failed
                            : result.status;
    }
    if (coverage != nullptr) {
        result.status = coverage->finish(*emulator, image, result.status, err);
    }
    result.image = image_figures(*emulator);
    return result;
}

namespace {

// The image in the emulator takes the shots, held by GDB with --gdb (screens only).
class ImageShooter final : public run_sequence::ScreenShooter {
  public:
    ImageShooter(const elf::ElfImage& image, std::string_view command, std::string image_path,
                 std::optional<gdb_server::ListenAddress> gdb_address = std::nullopt,
                 bool fast_forward = true, const CoverageRecording* coverage = nullptr,
                 StateOptions states = {})
        : image_(image),
          command_(command),
          image_path_(std::move(image_path)),
          gdb_address_(std::move(gdb_address)),
          fast_forward_(fast_forward),
          coverage_(coverage),
          states_(std::move(states)) {}

    command_line::ExitStatus open(std::ostream& err) override {
        if (gdb_address_) {
            std::string error;
            listener_ = gdb_server::Listener::open(*gdb_address_, error);
            if (!listener_) {
                return command_line::fail(err, command_, "--gdb: " + error,
                                          command_line::ExitStatus::Failed);
            }
            gdb_wait_.emplace(GdbWait{*listener_, gdb_address_->host, image_path_});
        }
        return command_line::ExitStatus::Success;
    }

    void add_paths(command_line::CommandPaths& paths) const override {
        paths.read("the image", image_path_);
        if (coverage_ != nullptr) {
            coverage_->add_paths(paths);
        }
        add_state_paths(states_, paths);
    }

    command_line::ExitStatus take(int only, std::vector<run_sequence::ScreenShot>& shots,
                                  const run_sequence::ShotRun& run, std::ostream& err) override {
        ImageScreenShots taken =
            take_image_screen_shots(image_, only, command_, err, run.recording, run.live, run.trace,
                                    gdb_wait_ ? &*gdb_wait_ : nullptr, run.faults,
                                    run.strict_registers, fast_forward_, coverage_, states_);
        shots.insert(shots.end(), std::make_move_iterator(taken.shots.begin()),
                     std::make_move_iterator(taken.shots.end()));
        figures_ = taken.image;
        return taken.status;
    }

    void write_closing(std::ostream& out) override {
        if (figures_) {
            write_image_figures(out, *figures_);
        }
    }

  private:
    const elf::ElfImage& image_;
    std::string_view command_;
    std::string image_path_;
    std::optional<gdb_server::ListenAddress> gdb_address_;
    bool fast_forward_ = true;
    const CoverageRecording* coverage_;
    StateOptions states_;
    std::unique_ptr<gdb_server::Listener> listener_;
    std::optional<GdbWait> gdb_wait_;
    std::optional<ImageFigures> figures_;
};

}  // namespace

command_line::ExitStatus screens_command(const std::vector<std::string>& args, std::ostream& out,
                                         std::ostream& err) {
    constexpr std::string_view kCommand = "opterm-emu screens";
    if (!names_image_first(args, kCommand, " [--out DIR]", err)) {
        return command_line::ExitStatus::BadArguments;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    std::optional<gdb_server::ListenAddress> gdb_address;
    std::string error;
    if (!take_gdb_options(rest, gdb_address, error)) {
        return command_line::fail(err, kCommand, error, command_line::ExitStatus::BadArguments);
    }
    const bool fast_forward = take_fast_forward_option(rest);
    std::optional<std::string> coverage_path;
    if (!take_coverage_option(rest, coverage_path, error)) {
        return command_line::fail(err, kCommand, error, command_line::ExitStatus::BadArguments);
    }
    StateOptions states;
    if (!take_state_options(rest, states, error)) {
        return command_line::fail(err, kCommand, error, command_line::ExitStatus::BadArguments);
    }
    if (states.save_at) {
        return command_line::fail(err, kCommand,
                                  "--save-state of screens takes no @S: the state is saved after "
                                  "the presentation",
                                  command_line::ExitStatus::BadArguments);
    }
    const auto arguments = run_sequence::parse_screens_arguments(rest, "opterm-emu", error);
    if (!arguments) {
        return command_line::fail(err, kCommand, error, command_line::ExitStatus::BadArguments);
    }
    const auto image = load_image(args.front(), kCommand, err);
    if (!image) {
        return command_line::ExitStatus::Failed;
    }
    CoverageRecording coverage;
    if (const command_line::ExitStatus refused =
            coverage.prepare(coverage_path, args.front(), std::string(kCommand), err);
        refused != command_line::ExitStatus::Success) {
        return refused;
    }
    ImageShooter shooter(*image, kCommand, args.front(), std::move(gdb_address), fast_forward,
                         &coverage, std::move(states));
    return run_sequence::present_screens("opterm-emu", *arguments, shooter, out, err);
}

command_line::ExitStatus screen_command(const std::vector<std::string>& args, std::ostream& out,
                                        std::ostream& err) {
    constexpr std::string_view kCommand = "opterm-emu screen";
    if (!names_image_first(args, kCommand, " N [--png FILE]", err)) {
        return command_line::ExitStatus::BadArguments;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    const bool fast_forward = take_fast_forward_option(rest);
    std::string error;
    const auto arguments = run_sequence::parse_screen_arguments(rest, "opterm-emu", error);
    if (!arguments) {
        return command_line::fail(err, kCommand, error, command_line::ExitStatus::BadArguments);
    }
    const auto image = load_image(args.front(), kCommand, err);
    if (!image) {
        return command_line::ExitStatus::Failed;
    }
    ImageShooter shooter(*image, kCommand, args.front(), std::nullopt, fast_forward);
    return run_sequence::present_screen("opterm-emu", *arguments, shooter, out, err);
}

}  // namespace opterm_emu
