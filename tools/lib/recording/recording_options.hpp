// The recording options of `run` and `screens`, the same for opterm-sim and opterm-emu:
// --frames DIR writes the panel as numbered PNGs at every 1/N of a simulated second, --gif FILE the
// same pictures as an animated GIF, --fps N sets N (default kDefaultFps).
#pragma once

#include <optional>
#include <string>

#include "tools/lib/command_line/command_paths.hpp"
#include "tools/lib/command_line/command_table.hpp"
#include "tools/lib/command_line/option_value.hpp"

namespace recording {

struct RecordingOptions {
    static constexpr int kDefaultFps = 10;
    // GIF viewers show delays under 2 centiseconds slowly, and a frame every 20 ms of simulated
    // time already shows every step of a repaint that a person can follow.
    static constexpr int kMaxFps = 50;

    std::optional<std::string> frames;  // the folder of the numbered PNGs
    std::optional<std::string> gif;     // the animated GIF
    std::optional<int> fps;             // frames per simulated second, as given

    bool wanted() const { return frames || gif; }
    int frames_per_second() const { return fps.value_or(kDefaultFps); }
};

// Takes the recording option at args[i] (--frames, --gif, --fps) with its value, moving `i` onto
// the value: Taken, or NotMine for another option, or Refused with a message in `error`.
command_line::OptionTaken take_recording_option(const command_line::Args& args, std::size_t& i,
                                                RecordingOptions& options, std::string& error);

// Once all arguments are read: "" when the options go together, else why not (--fps without
// --frames or --gif).
std::string recording_refusal(const RecordingOptions& options);

// The recording's paths, for the check of every path of the command before the run: the folder
// of frames (which the frames fill alone) and the GIF.
void add_recording_paths(const RecordingOptions& options, command_line::CommandPaths& paths);

}  // namespace recording
