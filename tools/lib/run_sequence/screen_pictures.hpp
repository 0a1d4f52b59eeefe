// What the screens commands of opterm-sim (host build) and opterm-emu (firmware image) share: their
// arguments, the picture taken as each screen function returns with the figures of its drawing, and
// how pictures, contact sheet and figures are written out. Messages start with the program's name.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/faults/fault_plan.hpp"
#include "tools/lib/command_line/command_paths.hpp"
#include "tools/lib/command_line/command_table.hpp"
#include "tools/lib/recording/recording_options.hpp"
#include "tools/lib/run_options/live_options.hpp"
#include "tools/lib/run_outputs/drawing_meter.hpp"
#include "tools/lib/run_sequence/screens_compare.hpp"
#include "tools/lib/tracing/board_tracing.hpp"

namespace run_sequence {

inline constexpr int kScreenCount = 17;

// Far beyond the presentation's own length (about half a minute of simulated time): a firmware
// that has not finished by then hangs.
inline constexpr double kScreensDeadlineSeconds = 600.0;

struct ScreenShot {
    int number = 0;
    run_outputs::DrawingFigures figures;
    std::vector<std::uint8_t> panel;  // R G B, rows top to bottom
};

// "screen-07.png"
std::string screen_picture_name(int number);

// The picture of all screens beside theirs.
inline constexpr const char* kContactSheetName = "contact-sheet.png";

// The arguments of `screens`: [--out DIR] [--scale N] [--frames DIR] [--gif FILE] [--fps N]
// [--window] [--hold] [--speed X] [--vcd FILE [--trace GROUPS] [--trace-from S] [--trace-to S]
// [--gtkw FILE]]. The folder (default out/sim/screens or out/emu/screens by `program`), or nullopt
// with the reason in `error`.
struct ScreensArguments {
    std::string dir;
    int scale = 1;
    recording::RecordingOptions recording;
    run_options::LiveOptions live;
    tracing::TraceRequest trace;  // the board's wires over the whole run
    // --fault NAME[@S] (docs/faults.md); power-cut is refused: the pictures are of whole screens.
    sim::FaultPlan faults;
    bool strict_registers = false;  // --strict-registers, as for run
    CompareRequest compare;         // --compare DIR [--update]
};
std::optional<ScreensArguments> parse_screens_arguments(const command_line::Args& args,
                                                        std::string_view program,
                                                        std::string& error);

// The arguments of `screen`: N [--png FILE] [--scale N] [--vcd FILE [--trace GROUPS]
// [--trace-from S] [--trace-to S] [--gtkw FILE]] [--fault NAME[@S]]... [--strict-registers]
// (default: the picture of screen N where `screens` puts it, out/sim/screens/screen-NN.png or
// out/emu/...), or nullopt with the reason in `error`.
struct ScreenArguments {
    int number = 0;
    std::string png;
    int scale = 1;
    tracing::TraceRequest trace;  // the board's wires from reset to the screen's end
    sim::FaultPlan faults;        // as for screens: power-cut refused
    bool strict_registers = false;
};
std::optional<ScreenArguments> parse_screen_arguments(const command_line::Args& args,
                                                      std::string_view program, std::string& error);

// Before the run, changing nothing: Success when every path of the command (its options' and
// `paths`, the files the runner reads itself) can be used together (command_paths.hpp), else the
// status with one line "PROGRAM screens: --out: ..." / "PROGRAM screen: --png: ..." on `err`.
command_line::ExitStatus check_screens_output(const ScreensArguments& arguments,
                                              std::string_view program,
                                              command_line::CommandPaths paths, std::ostream& err);
command_line::ExitStatus check_screen_output(const ScreenArguments& arguments,
                                             std::string_view program,
                                             command_line::CommandPaths paths, std::ostream& err);

// The message of a run that did not finish by kScreensDeadlineSeconds.
void report_screens_unfinished(std::ostream& err, std::string_view program);

// Per shot its figures line and DIR/screen-NN.png, then DIR/contact-sheet.png and the closing
// lines, each picture enlarged `scale` times. Success, or Failed when a picture cannot be written
// (one line each on `err`; the others are written all the same).
command_line::ExitStatus write_screens(std::vector<ScreenShot> shots,
                                       const ScreensArguments& arguments, std::string_view program,
                                       std::ostream& out, std::ostream& err);

// The shot's figures line and its picture at `png`; Success, or Failed when it cannot be written.
command_line::ExitStatus write_screen(const ScreenShot& shot, const ScreenArguments& arguments,
                                      std::string_view program, std::ostream& out,
                                      std::ostream& err);

}  // namespace run_sequence
