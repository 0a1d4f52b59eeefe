// An animated GIF written picture by picture as a run goes (giflib), so that a long recording
// never holds more than one picture in memory. Each picture gets its own palette
// (pictures::index_colours) and the time it shows in centiseconds; the animation loops. The file
// is written beside its name and put in place when it is closed, whole with its trailer
// (sim/core/replacement_file.hpp): an animation that cannot be finished, or one never closed,
// leaves the file of that name as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pictures {

class AnimatedGif {
  public:
    // Creates the file (and missing folders above it) for pictures of width x height; nullptr
    // with a message in `error` when it cannot.
    static std::unique_ptr<AnimatedGif> open(const std::string& path, int width, int height,
                                             std::string& error);
    ~AnimatedGif();
    AnimatedGif(const AnimatedGif&) = delete;
    AnimatedGif& operator=(const AnimatedGif&) = delete;

    // Adds `rgb` (width x height pixels, R G B) shown for `delay` centiseconds; false with a
    // message in `error`. `exact` tells whether its colours fitted a palette.
    bool add(const std::vector<std::uint8_t>& rgb, int delay, bool& exact, std::string& error);

    // Ends the file and puts it in place; false with a message in `error` (and nothing put in
    // place) when a picture or the end could not be written. Later calls give the same answer.
    bool close(std::string& error);

  private:
    struct File;
    AnimatedGif(std::unique_ptr<File> file, int width, int height);

    std::unique_ptr<File> file_;
    int width_;
    int height_;
    bool closed_ = false;
};

}  // namespace pictures
