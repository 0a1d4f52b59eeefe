#include "sim/memory_image.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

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
    // Closes now and reports the result: a late write error can surface here.
    int close() { return ::close(std::exchange(fd_, -1)); }

  private:
    int fd_;
};

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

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

}  // namespace

std::string read_image(const std::string& path, std::size_t size, std::vector<std::uint8_t>& bytes,
                       bool& absent) {
    absent = false;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        absent = errno == ENOENT;
        return system_error("cannot open", path, errno);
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

std::string write_image_atomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string temporary = path + ".tmp";
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        return system_error("cannot create", temporary, errno);
    }
    auto give_up = [&](const char* what) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return system_error(what, temporary, error);
    };
    if (!write_all(file.get(), bytes)) {
        return give_up("cannot write");
    }
    if (::fsync(file.get()) != 0) {
        return give_up("cannot flush");
    }
    if (file.close() != 0) {
        return give_up("cannot write");
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return system_error("cannot replace", path, error);
    }
    // Make the rename itself durable; the image is whole either way, so a failure here is no error.
    Descriptor directory(::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
    return "";
}

ImageBinding::ImageBinding(NonVolatileChip& chip, std::string what)
    : chip_(chip), what_(std::move(what)) {}

ImageBinding::~ImageBinding() {
    if (attached()) {
        chip_.on_committed(nullptr);
    }
}

std::string ImageBinding::attach(const std::string& path) {
    if (path.empty()) {
        return "the " + what_ + " image needs a file name";
    }
    std::vector<std::uint8_t> bytes;
    bool absent = false;
    const std::string error = read_image(path, chip_.contents().size(), bytes, absent);
    if (absent) {
        const std::string created = write_image_atomically(path, chip_.contents());
        if (!created.empty()) {
            return "cannot create the " + what_ + " image: " + created;
        }
    } else if (!error.empty()) {
        return "cannot use the " + what_ + " image: " + error + "; the file is left as it is";
    } else {
        chip_.load(bytes);
    }
    path_ = path;
    save_error_.clear();
    chip_.on_committed([this] { save(); });
    return "";
}

std::string ImageBinding::save() {
    if (!attached()) {
        return "";
    }
    std::string error = write_image_atomically(path_, chip_.contents());
    if (!error.empty()) {
        error = "cannot save the " + what_ + " image: " + error;
        save_error_ = error;
    }
    return error;
}

}  // namespace sim
