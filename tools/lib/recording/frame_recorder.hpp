// The panel recorded as a run goes (--frames DIR, --gif FILE, --fps N): a picture at every 1/N of
// a simulated second from the start, k = 1, 2, ..., taken by an event of the board's clock, so
// that both runners (the firmware compiled for the host, the image in the emulator) record alike
// and a run goes exactly as without it. The pictures go to DIR/frame-00001.png, ... and into the
// animation FILE, each shown there 1/N s (in whole centiseconds, rounded so that the total time
// stays right). At the run's end a last picture is taken unless the end fell on the grid, so the
// last frame is the panel the run's own picture shows.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "sim/chips/display_controller.hpp"
#include "sim/core/clock.hpp"
#include "tools/lib/recording/recording_options.hpp"

namespace recording {

// "frame-00042.png"
std::string frame_name(std::uint64_t number);

// Centiseconds the frame `number` (1, 2, ...) of a recording at `fps` shows in the animation:
// round(100 n / fps) - round(100 (n - 1) / fps).
int frame_delay(std::uint64_t number, int fps);

class FrameRecorder {
  public:
    // Starts recording `display` on `clock` from now, the pictures enlarged `scale` times; nullptr
    // when the options ask for no recording, or (with a message in `error`) when the animation
    // cannot be created.
    static std::unique_ptr<FrameRecorder> start(sim::Clock& clock,
                                                const sim::DisplayController& display,
                                                const RecordingOptions& options, int scale,
                                                std::string& error);
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    // Ends the recording at the clock's present time: the last picture, unless one was taken at
    // this very cycle, and the end of the animation. "" when every picture was written, else the
    // first failure (recording stopped there).
    std::string finish();

    // The lines of the run's closing summary: where the frames and the animation are, or that
    // they could not be written.
    void write_summary(std::ostream& out) const;

    struct State;

  private:
    explicit FrameRecorder(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// A recording asked for on a command line, and its recorder while a run goes.
struct Recording {
    RecordingOptions options;
    int scale = 1;
    std::unique_ptr<FrameRecorder> recorder;

    // Starts the recorder on `clock` and `display` if the options ask for one; false with the
    // message in `error`.
    bool start(sim::Clock& clock, const sim::DisplayController& display, std::string& error) {
        if (!options.wanted()) {
            return true;
        }
        recorder = FrameRecorder::start(clock, display, options, scale, error);
        return recorder != nullptr;
    }
    // Ends the recorder, if any: "" or the first failure.
    std::string finish() { return recorder ? recorder->finish() : ""; }
};

}  // namespace recording
