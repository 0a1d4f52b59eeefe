// Image files of the board's non-volatile memory chips: the raw chip contents, the byte at file
// offset A being the byte at chip address A, the file exactly as large as the chip.
//
// An image is created when absent (from the chip's fresh contents), loaded when present, refused
// when its size differs from the chip's (the file is then left untouched), and every save writes a
// new file next to it and renames it over the old one, so that the path always holds a whole
// image: the one before the save or the one after it, never part of either.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace sim {

// A chip whose contents outlive power-off.
class NonVolatileChip {
  public:
    virtual ~NonVolatileChip() = default;

    virtual std::span<const std::uint8_t> contents() const = 0;
    // Replaces the whole contents, as a chip soldered in with these bytes would hold them; `bytes`
    // holds exactly contents().size() bytes.
    virtual void load(std::span<const std::uint8_t> bytes) = 0;

    // Called after each completed write or erase, once the new contents are in place.
    void on_committed(std::function<void()> hook) { committed_hook_ = std::move(hook); }

  protected:
    void committed() {
        if (committed_hook_) {
            committed_hook_();
        }
    }

  private:
    std::function<void()> committed_hook_;
};

// Reads the image at `path` into `bytes`, which must end up exactly `size` bytes long. Returns ""
// or what went wrong; `absent` tells whether the file simply does not exist.
std::string read_image(const std::string& path, std::size_t size, std::vector<std::uint8_t>& bytes,
                       bool& absent);

// Writes `bytes` to `path` atomically: a new file beside it, flushed to the disk, renamed over the
// old one. Returns "" or what went wrong (the old file is then untouched).
std::string write_image_atomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Keeps one chip's contents in an image file, saving after each completed write or erase, so that
// a run stopped or killed at any point leaves the image as of the last completed operation.
class ImageBinding {
  public:
    // `what` names the chip in messages ("FRAM", "flash").
    ImageBinding(NonVolatileChip& chip, std::string what);
    ~ImageBinding();
    ImageBinding(const ImageBinding&) = delete;
    ImageBinding& operator=(const ImageBinding&) = delete;

    // Loads the chip from `path`, or creates `path` from the chip's contents when it does not
    // exist. Returns "" or a message for the user; on failure chip and file stay as they were and
    // the chip stays unbound.
    std::string attach(const std::string& path);

    bool attached() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // Saves the chip now; "" when saved or unbound.
    std::string save();
    // The message of the last save that failed ("" when none did). The chip keeps its data either
    // way; only the file is behind.
    const std::string& save_error() const { return save_error_; }

  private:
    NonVolatileChip& chip_;
    std::string what_;
    std::string path_;
    std::string save_error_;
};

}  // namespace sim
