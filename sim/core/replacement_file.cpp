#include "sim/core/replacement_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

}  // namespace

std::string ReplacementFile::open(const std::string& path) {
    path_ = path;
    // A symbolic link stays: the file it leads to is the one replaced.
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::error_code error;
        const auto target = std::filesystem::canonical(path, error);
        if (!error) {
            path_ = target.string();
        }
    }
    // Something other than a plain file (a device such as /dev/null, a pipe) is written as it is:
    // replacing it would put a plain file in its place.
    struct stat existing {};
    if (::stat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) {
            return system_error("cannot open", path, errno);
        }
        return "";
    }
    const std::string folder = folder_of(path_);
    const std::string name = name_of(path_);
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
    return system_error("cannot create a file beside", path, error);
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

std::FILE* ReplacementFile::stream() {
    if (stream_ == nullptr && fd_ >= 0) {
        stream_ = ::fdopen(fd_, "wb");
    }
    return stream_;
}

std::string ReplacementFile::keep_permissions() {
    if (temporary_.empty()) {
        return "";  // written in place
    }
    struct stat old {};
    if (::stat(path_.c_str(), &old) == 0 && ::fchmod(fd_, old.st_mode & 07777) != 0) {
        return system_error("cannot set the permissions of", temporary_, errno);
    }
    return "";
}

std::string ReplacementFile::commit() {
    if (fd_ < 0) {
        return "nothing to write to '" + path_ + "'";
    }
    if (stream_ != nullptr && std::fflush(stream_) != 0) {
        return system_error("cannot write", path_, errno);
    }
    if (temporary_.empty()) {  // written in place: a device or a pipe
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
