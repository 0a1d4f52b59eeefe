#include "sim/core/replacement_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>

namespace sim {

namespace {

std::string system_error(const std::string& what, const std::string& path, int error) {
    return what + " '" + path + "': " + std::strerror(error);
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool all_digits(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// The first replacement file of this process in `folder` clears what killed processes left there;
// later ones find nothing new to clear.
void clear_folder_once(const std::string& folder) {
    static std::mutex guard;
    static std::set<std::string> cleared;
    const std::lock_guard<std::mutex> lock(guard);
    if (cleared.insert(folder).second) {
        remove_abandoned_replacements(folder);
    }
}

// What a replacement of `path` replaces: the file a symbolic link leads to (through every link on
// the way), else `path` itself. A link that leads nowhere is replaced itself, so that no file is
// made where it points.
std::string destination_of(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) {
        return path;
    }
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    return ec ? path : target.string();
}

}  // namespace

bool is_abandoned_replacement(const std::string& name) {
    constexpr std::string_view kEnd = ".new";
    if (name.size() < 1 + kEnd.size() || name.front() != '.' || !name.ends_with(kEnd)) {
        return false;
    }
    const std::string stem = name.substr(1, name.size() - 1 - kEnd.size());  // NAME.PID.N
    const auto last = stem.rfind('.');
    if (last == std::string::npos || last == 0 || !all_digits(stem.substr(last + 1))) {
        return false;
    }
    const auto middle = stem.rfind('.', last - 1);
    if (middle == std::string::npos || middle == 0) {
        return false;
    }
    const std::string pid = stem.substr(middle + 1, last - middle - 1);
    if (!all_digits(pid) || std::stol(pid) <= 0) {
        return false;
    }
    return ::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH;
}

int remove_abandoned_replacements(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!is_abandoned_replacement(name)) {
            continue;
        }
        const std::string path = folder + "/" + name;
        struct stat file {};
        if (::lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
            file.st_uid == ::geteuid() && ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(listing);
    return removed;
}

std::string ReplacementFile::open(const std::string& path) {
    // A symbolic link is followed, as a file opened for writing would be: the file it leads to is
    // replaced, and the link stays.
    path_ = destination_of(path);
    struct stat existing {};
    if (::stat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) {
            return system_error("cannot open", path_, errno);
        }
        in_place_ = true;
        return "";
    }
    const std::string folder = folder_of(path_);
    // A name near the file system's limit leaves no room for the marks around it: the replacement
    // takes its first 200 bytes, which is as good a name for a file that lives a moment.
    const std::string name = name_of(path_).substr(0, 200);
    clear_folder_once(folder);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary_ = folder + "/." + name + "." + std::to_string(::getpid()) + "." +
                     std::to_string(attempt) + ".new";
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            return "";
        }
        if (errno != EEXIST) {
            break;
        }
    }
    const int error = errno;
    temporary_.clear();
    return system_error("cannot create a file beside", path_, error);
}

ReplacementFile::~ReplacementFile() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    } else if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

std::string ReplacementFile::write(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return system_error("cannot write", path_, n < 0 ? errno : ENOSPC);
        }
        done += static_cast<std::size_t>(n);
    }
    return "";
}

std::FILE* ReplacementFile::stream() {
    if (stream_ == nullptr && fd_ >= 0) {
        stream_ = ::fdopen(fd_, "wb");
    }
    return stream_;
}

std::string ReplacementFile::keep_permissions() {
    if (in_place_) {
        return "";
    }
    struct stat old {};
    if (::stat(path_.c_str(), &old) == 0 && ::fchmod(fd_, old.st_mode & 07777) != 0) {
        return system_error("cannot set the permissions of", temporary_, errno);
    }
    return "";
}

std::string ReplacementFile::commit() {
    if (fd_ < 0 || (temporary_.empty() && !in_place_)) {
        return "nothing to write to '" + path_ + "'";
    }
    if (stream_ != nullptr && std::fflush(stream_) != 0) {
        return system_error("cannot write", path_, errno);
    }
    if (in_place_) {
        const int closed = stream_ != nullptr ? std::fclose(stream_) : ::close(fd_);
        stream_ = nullptr;
        fd_ = -1;
        return closed != 0 ? system_error("cannot write", path_, errno) : "";
    }
    if (::fsync(fd_) != 0) {
        return system_error("cannot flush", path_, errno);
    }
    const int closed = stream_ != nullptr ? std::fclose(stream_) : ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    if (closed != 0) {
        return system_error("cannot write", path_, errno);
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        return system_error("cannot replace", path_, errno);
    }
    temporary_.clear();
    // Make the rename itself durable; the file is whole either way, so a failure here is no error.
    const int folder = ::open(folder_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return "";
}

}  // namespace sim
