#include "sim/chips/memory_image.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include "sim/core/replacement_file.hpp"
#include "sim/core/stop_request.hpp"

namespace sim {

namespace {

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

std::string system_error(const std::string& what, const std::string& path, int error) {
    return what + " " + quoted(path) + ": " + std::strerror(error);
}

// Closes a file descriptor when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Gives the descriptor up to the caller.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

bool read_all(int fd, std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the process may change `path`, and whether anyone may: a file without any write
// permission counts as read-only even for a user whom permissions do not stop.
bool writable(const std::string& path, int access_mode, const struct stat& info) {
    return ::access(path.c_str(), access_mode) == 0 && (info.st_mode & 0222) != 0;
}

// The file `path` leads to: symbolic links followed, the folder made absolute and free of links.
// Returns "" or what went wrong; `target` need not exist.
std::string resolve(const std::string& path, std::string& target) {
    constexpr int kMostLinks = 40;
    std::string at = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                return system_error("cannot open", at, errno);
            }
            if (links > 0) {
                return quoted(path) + " is a symbolic link to " + quoted(at) +
                       ", which does not exist";
            }
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            break;
        }
        if (links == kMostLinks) {
            return system_error("cannot open", path, ELOOP);
        }
        std::string link(static_cast<std::size_t>(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(at.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
            return system_error("cannot read the link", at, length < 0 ? errno : EIO);
        }
        link.resize(static_cast<std::size_t>(length));
        at = link.starts_with('/') ? link : directory_of(at) + "/" + link;
    }
    const std::string name = file_name_of(at);
    if (name.empty() || name == "." || name == "..") {
        return quoted(path) + " names a folder, not a file";
    }
    const std::string folder = directory_of(at);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (real == nullptr) {
        return system_error("cannot use the folder", folder, errno);
    }
    const std::string absolute = real;
    std::free(real);
    target = (absolute == "/" ? "" : absolute) + "/" + name;
    return "";
}

// How long a waiting process sleeps between looks at an image another process holds.
constexpr auto kLockPoll = std::chrono::milliseconds(50);

std::string in_use_text(const std::string& what, const std::string& path) {
    return "the " + what + " image " + quoted(path) + " is in use by another run";
}

// Takes the lock of the image at `target` (the file itself, no link): the descriptor that holds it
// in `held`, or -1 when the file does not exist (nothing to lock: it is created locked). A file
// renamed away while this process waited for its lock is let go and the new one locked instead.
// Returns "" or why not: held by another process (and no `waiting`), or a stop requested while
// waiting.
std::string lock_image(const std::string& target, const std::string& what, const std::string& path,
                       const ImageWaiting& waiting, int& held) {
    held = -1;
    bool announced = false;
    for (;;) {
        Descriptor file(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (file.get() < 0) {
            return "";  // absent, or unreadable: reading it says what is wrong
        }
        struct stat locked {};
        if (::fstat(file.get(), &locked) != 0 || !S_ISREG(locked.st_mode)) {
            return "";  // no plain file: reading it says so
        }
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            struct stat now {};
            if (::stat(target.c_str(), &now) == 0 && now.st_dev == locked.st_dev &&
                now.st_ino == locked.st_ino) {
                held = file.release();
                return "";
            }
            continue;  // replaced while this process waited: the lock belongs to the new file
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return system_error("cannot lock", path, errno);
        }
        if (!waiting) {
            return in_use_text(what, path) +
                   " (it locks the image until it ends); --wait-for-images waits for it";
        }
        if (!announced) {
            waiting("waiting for the " + what + " image " + quoted(path) +
                    ", which another run holds");
            announced = true;
        }
        if (stop_requested()) {
            return "stopped while waiting for the " + what + " image " + quoted(path);
        }
        std::this_thread::sleep_for(kLockPoll);
    }
}

}  // namespace

std::string read_image(const std::string& path, std::size_t size, std::vector<std::uint8_t>& bytes,
                       bool& absent) {
    absent = false;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        absent = errno == ENOENT;
        return system_error("cannot open", path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return quoted(path) + " is a folder, not an image file";
    }
    if (!S_ISREG(info.st_mode)) {
        return quoted(path) + " is not a regular file";
    }
    if (static_cast<std::uintmax_t>(info.st_size) != size) {
        return quoted(path) + " holds " + std::to_string(info.st_size) +
               " bytes where the chip holds " + std::to_string(size);
    }
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return system_error("cannot open", path, errno);
    }
    std::vector<std::uint8_t> contents(size);
    if (!read_all(file.get(), contents)) {
        return system_error("cannot read", path, errno != 0 ? errno : EIO);
    }
    bytes = std::move(contents);
    return "";
}

std::string write_image_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                   int* locked) {
    ReplacementFile file;
    if (std::string problem = file.open(path); !problem.empty()) {
        return problem;
    }
    if (std::string problem = file.keep_permissions(); !problem.empty()) {
        return problem;
    }
    if (std::string problem =
            file.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        !problem.empty()) {
        return problem;
    }
    // A second descriptor of the new file keeps its lock once commit() has closed the first.
    Descriptor lock(locked != nullptr ? ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0) : -1);
    if (locked != nullptr && (lock.get() < 0 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)) {
        return system_error("cannot lock the new file beside", path, errno);
    }
    if (std::string problem = file.commit(); !problem.empty()) {
        return problem;
    }
    if (locked != nullptr) {
        *locked = lock.release();
    }
    return "";
}

ImageBinding::ImageBinding(NonVolatileChip& chip, std::string what)
    : chip_(chip), what_(std::move(what)) {}

ImageBinding::~ImageBinding() {
    if (attached()) {
        chip_.on_committed(nullptr);
    }
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

std::string ImageBinding::open(const std::string& path, ImageUse use, const ImageWaiting& waiting) {
    if (attached()) {
        return "the " + what_ + " image is attached already";
    }
    opened_ = false;
    if (lock_ >= 0) {
        ::close(std::exchange(lock_, -1));
    }
    if (path.empty()) {
        return "the " + what_ + " image needs a file name";
    }
    const std::string refused = "cannot use the " + what_ + " image: ";
    // cppcheck-suppress shadowFunction ; the resolved file, before it becomes target_
    std::string target;
    if (const std::string error = resolve(path, target); !error.empty()) {
        return refused + error;
    }
    int held = -1;
    if (use == ImageUse::Keep) {
        if (const std::string error = lock_image(target, what_, path, waiting, held);
            !error.empty()) {
            return error;
        }
    }
    Descriptor lock(held);
    std::vector<std::uint8_t> bytes;
    bool absent = false;
    const std::string error = read_image(target, chip_.contents().size(), bytes, absent);
    if (!error.empty() && !absent) {
        return refused + error + "; the file is left as it is";
    }
    const std::string folder = directory_of(target);
    struct stat folder_info {};
    if (::stat(folder.c_str(), &folder_info) != 0) {
        return refused + system_error("cannot use the folder", folder, errno);
    }
    const std::string snapshot_hint = "; --image-snapshot runs on a copy of it";
    if (absent && use == ImageUse::Snapshot) {
        return refused + system_error("cannot open", path, ENOENT) +
               " (--image-snapshot runs on a copy of an image that exists)";
    }
    if (absent && !writable(folder, W_OK | X_OK, folder_info)) {
        return "cannot create the " + what_ + " image " + quoted(path) + ": the folder " +
               quoted(folder) + " is read-only";
    }
    if (!absent && use == ImageUse::Keep) {
        struct stat info {};
        if (::stat(target.c_str(), &info) != 0 || !writable(target, W_OK, info)) {
            return refused + quoted(path) + " is read-only" + snapshot_hint;
        }
        if (!writable(folder, W_OK | X_OK, folder_info)) {
            return refused + "its folder " + quoted(folder) +
                   " is read-only, so the file cannot be replaced" + snapshot_hint;
        }
    }
    path_ = path;
    target_ = target;
    use_ = use;
    absent_ = absent;
    on_disk_ = std::move(bytes);
    lock_ = lock.release();
    waiting_ = waiting;
    opened_ = true;
    return "";
}

std::string ImageBinding::attach() {
    if (!opened_ || attached()) {
        return "the " + what_ + " image is not open";
    }
    if (absent_) {
        bool appeared = false;
        {
            // The folder's lock keeps two processes from both creating the image, each the last
            // writer of its own file: the second finds the first one's image there.
            Descriptor folder(
                ::open(directory_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (folder.get() < 0 || ::flock(folder.get(), LOCK_EX) != 0) {
                return "cannot create the " + what_ + " image: " +
                       system_error("cannot lock the folder", directory_of(target_), errno);
            }
            struct stat info {};
            appeared = ::lstat(target_.c_str(), &info) == 0;
            if (!appeared) {
                int held = -1;
                // cppcheck-suppress shadowFunction ; the error text of the write, not the member
                const std::string created = write_image_atomically(
                    target_, chip_.contents(), use_ == ImageUse::Keep ? &held : nullptr);
                if (!created.empty()) {
                    return "cannot create the " + what_ + " image: " + created;
                }
                lock_ = held;
            }
        }
        if (appeared) {
            // Another run made the image since open(): it is opened as one that was there, its
            // lock refused or waited for as that one's would be.
            // cppcheck-suppress shadowFunction ; a copy: open() assigns path_
            const std::string path = path_;
            const ImageWaiting waiting = waiting_;
            if (std::string error = open(path, use_, waiting); !error.empty()) {
                return error;
            }
            return absent_ ? "cannot use the " + what_ + " image: " + quoted(path) +
                                 " came and went while the run started"
                           : attach();
        }
        on_disk_.assign(chip_.contents().begin(), chip_.contents().end());
        created_ = true;
    } else {
        chip_.load(on_disk_);
    }
    attached_ = true;
    save_error_.clear();
    if (use_ == ImageUse::Keep) {
        chip_.on_committed([this] { save(); });
    } else {
        on_disk_.clear();  // never compared: a snapshot is never saved
    }
    return "";
}

std::string ImageBinding::attach(const std::string& path, ImageUse use) {
    const std::string error = open(path, use);
    return error.empty() ? attach() : error;
}

std::string ImageBinding::created_text() const {
    const auto bytes = chip_.contents();
    std::string text = "created the " + what_ + " image " + quoted(path_) + " (" +
                       std::to_string(bytes.size()) + " bytes";
    if (!bytes.empty() && std::all_of(bytes.begin(), bytes.end(),
                                      [&](std::uint8_t b) { return b == bytes.front(); })) {
        char fill[8];
        std::snprintf(fill, sizeof fill, "0x%02X", static_cast<unsigned>(bytes.front()));
        text += std::string(", every byte ") + fill + (bytes.front() == 0xFF ? ": erased" : "");
    }
    return text + ")";
}

std::string ImageBinding::save() {
    if (!attached() || use_ == ImageUse::Snapshot) {
        return "";
    }
    const auto contents = chip_.contents();
    if (std::equal(contents.begin(), contents.end(), on_disk_.begin(), on_disk_.end())) {
        return "";
    }
    int held = -1;
    std::string error = write_image_atomically(target_, contents, &held);
    if (!error.empty()) {
        error = "cannot save the " + what_ + " image: " + error;
        save_error_ = error;
        return error;
    }
    if (lock_ >= 0) {
        ::close(lock_);
    }
    lock_ = held;  // the old file's lock goes with it, the new one's holds the name
    on_disk_.assign(contents.begin(), contents.end());
    return "";
}

}  // namespace sim
