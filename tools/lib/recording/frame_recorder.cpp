#include "tools/lib/recording/frame_recorder.hpp"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

#include "tools/lib/pictures/animated_gif.hpp"
#include "tools/lib/pictures/picture_scale.hpp"

namespace recording {

namespace {

constexpr int kPanelWidth = sim::DisplayController::kWidth;
constexpr int kPanelHeight = sim::DisplayController::kHeight;

std::int64_t centiseconds(std::uint64_t number, int fps) {
    return static_cast<std::int64_t>((200 * number / static_cast<std::uint64_t>(fps) + 1) / 2);
}

}  // namespace

std::string frame_name(std::uint64_t number) {
    char name[40];
    std::snprintf(name, sizeof name, "frame-%05llu.png", static_cast<unsigned long long>(number));
    return name;
}

int frame_delay(std::uint64_t number, int fps) {
    return static_cast<int>(centiseconds(number, fps) - centiseconds(number - 1, fps));
}

struct FrameRecorder::State {
    State(sim::Clock& on, const sim::DisplayController& of, RecordingOptions asked, int times)
        : clock(on), display(of), options(std::move(asked)), scale(times), start_cycle(on.now()) {}

    sim::Clock& clock;
    const sim::DisplayController& display;
    RecordingOptions options;
    int scale;
    std::uint64_t start_cycle;
    std::unique_ptr<pictures::AnimatedGif> gif{};
    std::uint64_t taken = 0;       // pictures taken so far
    std::uint64_t last_cycle = 0;  // when the last one was taken
    std::uint64_t inexact = 0;     // pictures whose colours did not fit a GIF palette
    bool finished = false;
    bool end_picture = false;   // the last picture was taken at the run's end, off the grid
    std::string error;          // the first failure; nothing is recorded after it
    bool frame_failed = false;  // the last frame could not be written
    bool gif_failed = false;    // the animation is not in its file

    std::uint64_t grid_cycle(std::uint64_t number) const {
        return start_cycle +
               number * sim::Clock::kHz / static_cast<std::uint64_t>(options.frames_per_second());
    }

    void take() {
        const std::uint64_t number = ++taken;
        last_cycle = clock.now();
        const std::vector<std::uint8_t> panel = display.panel_rgb();
        if (options.frames) {
            const std::string path =
                (std::filesystem::path(*options.frames) / frame_name(number)).string();
            std::string why;
            if (!pictures::write_scaled_png(path, kPanelWidth, kPanelHeight, panel, scale, &why)) {
                error = "--frames: cannot write " + path + ": " + why;
                frame_failed = true;
                return;
            }
        }
        if (gif) {
            bool exact = true;
            if (!gif->add(pictures::scale_picture(panel, kPanelWidth, kPanelHeight, scale),
                          frame_delay(number, options.frames_per_second()), exact, error)) {
                error = "--gif: " + *options.gif + ": " + error;
                gif_failed = true;
                return;
            }
            inexact += exact ? 0 : 1;
        }
    }
};

namespace {

void schedule_frame(const std::shared_ptr<FrameRecorder::State>& state) {
    std::weak_ptr<FrameRecorder::State> weak = state;
    state->clock.schedule_at(state->grid_cycle(state->taken + 1), [weak] {
        const auto s = weak.lock();
        if (!s || s->finished || !s->error.empty()) {
            return;  // the recording is over; the run goes on without it
        }
        s->take();
        if (s->error.empty()) {
            schedule_frame(s);
        }
    });
}

}  // namespace

std::unique_ptr<FrameRecorder> FrameRecorder::start(sim::Clock& clock,
                                                    const sim::DisplayController& display,
                                                    const RecordingOptions& options, int scale,
                                                    std::string& error) {
    if (!options.wanted()) {
        return nullptr;
    }
    auto state = std::make_shared<State>(clock, display, options, scale);
    if (options.frames) {
        std::error_code ec;
        std::filesystem::create_directories(*options.frames, ec);
        if (ec) {
            error = "--frames: cannot make the folder " + *options.frames + ": " + ec.message();
            return nullptr;
        }
    }
    if (options.gif) {
        state->gif = pictures::AnimatedGif::open(*options.gif, kPanelWidth * scale,
                                                 kPanelHeight * scale, error);
        if (!state->gif) {
            error = "--gif: " + error;
            return nullptr;
        }
    }
    schedule_frame(state);
    return std::unique_ptr<FrameRecorder>(new FrameRecorder(std::move(state)));
}

FrameRecorder::FrameRecorder(std::shared_ptr<State> state) : state_(std::move(state)) {}

FrameRecorder::~FrameRecorder() = default;

std::string FrameRecorder::finish() {
    State& s = *state_;
    if (!s.finished && s.error.empty() && (s.taken == 0 || s.last_cycle < s.clock.now())) {
        s.take();
        s.end_picture = true;
    }
    s.finished = true;
    if (s.gif) {
        std::string why;
        if (!s.gif->close(why)) {
            s.gif_failed = true;
            if (s.error.empty()) {
                s.error = "--gif: " + *s.options.gif + ": " + why;
            }
        }
    }
    return s.error;
}

void FrameRecorder::write_summary(std::ostream& out) const {
    const State& s = *state_;
    const std::string rate = std::to_string(s.options.frames_per_second()) +
                             " per simulated second" +
                             (s.end_picture ? ", the last at the run's end" : "");
    // A frame that could not be written ended the recording; those before it are in the folder.
    const std::uint64_t frames = s.frame_failed ? s.taken - 1 : s.taken;
    if (s.options.frames && frames == 0) {
        out << "frames: none written to " << *s.options.frames << "\n";
    } else if (s.options.frames) {
        out << "frames: " << (std::filesystem::path(*s.options.frames) / frame_name(1)).string()
            << " .. " << frame_name(frames) << " (" << frames << ", " << rate
            << (s.frame_failed ? "; the next could not be written" : "") << ")\n";
    }
    if (s.options.gif && s.gif_failed) {
        out << "animation: " << *s.options.gif << " not written\n";
    } else if (s.options.gif) {
        out << "animation: " << *s.options.gif << " (" << s.taken << " pictures";
        if (s.inexact != 0) {
            out << ", " << s.inexact << " with more than 256 colours shown in a 252-colour cube";
        }
        out << ")\n";
    }
}

}  // namespace recording
