// Image files of the board's non-volatile memory chips: the raw chip contents, the byte at file
// offset A being the byte at chip address A, the file exactly as large as the chip.
//
// An image is created when absent (from the chip's fresh contents), loaded when present, refused
// when its size differs from the chip's or the run could not update it (the file is then left
// untouched), written only when the chip's contents changed, and every save writes a new file next
// to it and renames it over the old one, so that the path always holds a whole image: the one
// before the save or the one after it, never part of either.
//
// A run that keeps its changes in an image holds an advisory lock on it (flock, exclusive) from
// open() to the end, so that a second process on the same image cannot undo the first one's
// writes: it is refused, or waits until the first lets go. Each new file is locked before it is
// renamed into place, and a process that got the lock of a file renamed away meanwhile tries the
// new one, so the lock passes with the name. A snapshot takes no lock: it reads the file once,
// and every save is a rename, so it always reads a whole image.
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

// Reads the image at `path`, a regular file, into `bytes`, which must end up exactly `size` bytes
// long. Returns "" or what went wrong; `absent` tells whether the file simply does not exist.
std::string read_image(const std::string& path, std::size_t size, std::vector<std::uint8_t>& bytes,
                       bool& absent);

// Writes `bytes` to `path` atomically: a new file of a name of its own beside it, flushed to the
// disk, given the old file's permissions and renamed over it. Returns "" or what went wrong (the
// old file is then untouched). `path` must name the file itself, not a symbolic link to it. With
// `locked`, the new file is locked before it takes the old one's place, and *locked receives the
// descriptor that holds its lock (the caller closes it).
std::string write_image_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                   int* locked = nullptr);

// How a run uses an image file: Keep saves the chip's changes to it; Snapshot runs on a copy, the
// file only read and the changes discarded at the end.
enum class ImageUse { Keep, Snapshot };

// What open() does with an image another process holds: with no function, it refuses it; with
// one, it waits for it (until a stop is requested), calling the function first with a line that
// says so.
using ImageWaiting = std::function<void(const std::string& line)>;

// Keeps one chip's contents in an image file, saving after each completed write or erase that
// changed them, so that a run stopped or killed at any point leaves the image as of the last
// completed operation. A symbolic link is followed: the file it leads to is the one updated, the
// link stays. In Keep use a file the run could not update (no write permission on it, or on the
// folder where the new file is renamed over it) is refused before anything happens.
class ImageBinding {
  public:
    // `what` names the chip in messages ("FRAM", "flash").
    ImageBinding(NonVolatileChip& chip, std::string what);
    ~ImageBinding();
    ImageBinding(const ImageBinding&) = delete;
    ImageBinding& operator=(const ImageBinding&) = delete;

    // Checks the image at `path` for `use` and reads it, changing nothing: the file or the link it
    // leads to, its size, whether the run may update it, or, when absent, the folder it would be
    // created in (Snapshot needs a present file). In Keep use it takes the image's lock first,
    // refusing or waiting (`waiting`) when another process holds it. Returns "" or a message for
    // the user.
    std::string open(const std::string& path, ImageUse use = ImageUse::Keep,
                     const ImageWaiting& waiting = {});
    // After a successful open(): loads the chip from the file, or creates the file from the chip's
    // contents when it was absent (one that another process made since is opened as a present
    // one, its lock taken as open() takes it). Returns "" or a message; on failure chip and file
    // stay as they were and the chip stays unbound.
    std::string attach();
    // open() and attach() in one.
    std::string attach(const std::string& path, ImageUse use = ImageUse::Keep);

    bool attached() const { return attached_; }
    // The path as the user named it, and the file it leads to (symbolic links followed, the folder
    // made absolute); both set by open().
    const std::string& path() const { return path_; }
    const std::string& target() const { return target_; }
    ImageUse use() const { return use_; }
    // Whether attach() created the file, and a line saying so ("created the FRAM image 'f.bin'
    // (32768 bytes, every byte 0x00)").
    bool created() const { return created_; }
    std::string created_text() const;

    // Saves the chip now if its contents differ from the file's; "" when saved, unchanged,
    // unbound or a snapshot.
    std::string save();
    // The message of the last save that failed ("" when none did). The chip keeps its data either
    // way; only the file is behind.
    const std::string& save_error() const { return save_error_; }

  private:
    NonVolatileChip& chip_;
    std::string what_;
    std::string path_;
    std::string target_;
    ImageUse use_ = ImageUse::Keep;
    bool opened_ = false;
    bool absent_ = false;
    bool attached_ = false;
    bool created_ = false;
    std::vector<std::uint8_t> on_disk_;  // what the file holds (read by open(), kept by save())
    std::string save_error_;
    int lock_ = -1;  // holds the lock of the file at target_ (Keep use, once open or created)
    ImageWaiting waiting_;  // as open() was given it, for an image another run creates meanwhile
};

}  // namespace sim
