// `opterm-emu screens ELF [--out DIR]` and `opterm-emu screen ELF N [--png FILE]`: the pictures of
// opterm-sim's `screens` and `screen N`, drawn by the firmware image. The image boots from its
// reset vector to main; then its functions are entered by their symbols in the order the
// presentation calls them, and the panel is taken as each screen function returns.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/live_window/live_run.hpp"
#include "tools/lib/recording/frame_recorder.hpp"
#include "tools/lib/run_sequence/screen_pictures.hpp"
#include "tools/opterm-emu/coverage_option.hpp"
#include "tools/opterm-emu/gdb_wait.hpp"
#include "tools/opterm-emu/image_figures.hpp"
#include "tools/opterm-emu/state_options.hpp"

namespace opterm_emu {

struct ImageScreenShots {
    // Success: every shot taken; Failed: the run did not finish in time; BadArguments: the image
    // lacks a function or variable it needs or cannot be set up; FirmwareStopped: a fault stopped
    // the image.
    command_line::ExitStatus status = command_line::ExitStatus::Success;
    std::vector<run_sequence::ScreenShot> shots;
    std::optional<ImageFigures> image;  // once the image has run
};

// Boots `image` on a fresh board, runs start_up, then the presentation (`only` 0: the background
// fill, the mix screen's step counter at 0, and each screen function followed by the
// presentation's Delay_ms(10000)) or screen `only` alone (screen 1 on the background fill).
// Messages, and the fault report, go to `err`, led by `command` ("opterm-emu screens"). With
// `recording`, the panel is recorded as the run goes (Failed when a frame cannot be written);
// with `live`, shown in its window and paced; with `trace` naming a file, the board's wires are
// traced over the whole run (Failed when it cannot be written). With `gdb`, the image is held at
// its reset entry until GDB connects and continues it, and GDB holds every step
// (gdb_server::Attachment); Interrupted when GDB killed the run or none connected before Ctrl-C.
// `fast_forward` false: every pass of the busy waits executes (Emulator::set_fast_forward). With
// `coverage`, the run's coverage is counted and written at its end (Failed when the file cannot be
// written). `states`: the presentation starts from a saved state instead of the reset and start_up
// (--load-state), and the state after it is saved (--save-state).
ImageScreenShots take_image_screen_shots(
    const elf::ElfImage& image, int only, std::string_view command, std::ostream& err,
    recording::Recording* recording = nullptr, live_window::LiveRun* live = nullptr,
    const tracing::TraceRequest& trace = {}, const GdbWait* gdb = nullptr,
    const sim::FaultPlan& faults = {}, bool strict_registers = false, bool fast_forward = true,
    const CoverageRecording* coverage = nullptr, const StateOptions& states = {});

// The arguments after "screens" / "screen". Exit status: Success, Failed when an output could not
// be written or the run did not finish in time, BadArguments for bad arguments or an image that
// cannot be loaded or lacks a function, FirmwareStopped when a fault stopped the image (report on
// `err`).
command_line::ExitStatus screens_command(const std::vector<std::string>& args, std::ostream& out,
                                         std::ostream& err);
command_line::ExitStatus screen_command(const std::vector<std::string>& args, std::ostream& out,
                                        std::ostream& err);

}  // namespace opterm_emu
