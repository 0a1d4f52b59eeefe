// A window on the screen that shows a picture of the panel, SDL2 behind a small interface so that
// nothing else of the tools sees SDL. The picture is drawn by SDL's software renderer, each pixel
// a `scale` x `scale` block, as the PNGs of --scale are: the panel is small, and the software
// renderer needs no graphics driver and reads back exactly what it drew.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace live_window {

class PanelWindow {
  public:
    // Opens a window of `width` x `height` pixels enlarged `scale` times; nullptr with the reason
    // in `error` when there is no display to open it on. SDL's offscreen and dummy drivers count
    // as no display unless SDL_VIDEODRIVER names them.
    static std::unique_ptr<PanelWindow> open(const std::string& title, int width, int height,
                                             int scale, std::string& error);
    ~PanelWindow();
    PanelWindow(const PanelWindow&) = delete;
    PanelWindow& operator=(const PanelWindow&) = delete;

    // Shows `rgb` (R G B per pixel, rows top to bottom, width x height) and sets the title.
    void show(const std::vector<std::uint8_t>& rgb, const std::string& title);
    void set_title(const std::string& title);

    // Takes the events that arrived; true once the user has asked to close the window (its close
    // button, the window manager's close, SDL_QUIT).
    bool close_asked();
    // Waits up to `milliseconds` for the user to close the window, drawing it again whenever it
    // was uncovered; true once they have.
    bool wait_for_close(int milliseconds);
    // Asks to close the window as the window manager would (an SDL_QUIT event).
    void ask_to_close();

    // What the window shows at its own size (R G B, rows top to bottom), read back from the
    // renderer after the last show(); empty when it cannot be read.
    std::vector<std::uint8_t> read_back(int& width, int& height);

    struct Parts;

  private:
    explicit PanelWindow(std::unique_ptr<Parts> parts);
    void draw();
    std::unique_ptr<Parts> parts_;
    bool close_asked_ = false;
};

}  // namespace live_window
