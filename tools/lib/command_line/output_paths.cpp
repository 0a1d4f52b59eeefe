#include "tools/lib/command_line/output_paths.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace command_line {

namespace fs = std::filesystem;

namespace {

// The nearest existing folder at or above `folder` must be one that files can be made in.
std::string folder_problem(const fs::path& folder) {
    fs::path at = folder.empty() ? fs::path(".") : folder;
    std::error_code ec;
    fs::file_status status = fs::status(at, ec);
    while (status.type() == fs::file_type::not_found) {
        fs::path up = at.parent_path();
        if (up.empty()) {
            up = ".";
        }
        if (up == at) {
            return at.string() + ": " + ec.message();
        }
        at = up;
        status = fs::status(at, ec);
    }
    if (ec) {
        return at.string() + ": " + ec.message();
    }
    if (!fs::is_directory(status)) {
        return at.string() + " is not a folder";
    }
    if (::access(at.c_str(), W_OK | X_OK) != 0) {
        return "cannot write into the folder " + at.string() + ": " + std::strerror(errno);
    }
    return "";
}

// The longest name a component may have in the nearest existing folder above `path`.
std::size_t longest_name(const std::string& path) {
    fs::path at = fs::path(path).parent_path();
    std::error_code ec;
    while (!at.empty() && !fs::is_directory(at, ec) && at != at.parent_path()) {
        at = at.parent_path();
    }
    const long most = ::pathconf(at.empty() ? "." : at.c_str(), _PC_NAME_MAX);
    return most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
}

}  // namespace

std::string default_output(std::string_view program, std::string_view name) {
    const std::string_view runner = program == "opterm-emu" ? "emu" : "sim";
    return "out/" + std::string(runner) + "/" + std::string(name);
}

std::string unmakeable_name_problem(const std::string& path, bool file) {
    if (path.empty()) {
        return "an empty name names no file";
    }
    if (path.size() >= PATH_MAX) {
        return "the name is " + std::to_string(path.size()) +
               " bytes long, longer than a path may be (" + std::to_string(PATH_MAX - 1) + ")";
    }
    if (file && path.back() == '/') {
        return path + " ends in '/', which names a folder, not a file";
    }
    if (const std::string last = fs::path(path).filename().string();
        file && (last == "." || last == "..")) {
        return path + " ends in '" + last + "', which names a folder, not a file";
    }
    const std::size_t most = longest_name(path);
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end - start > most) {
            return path + ": a name in it is " + std::to_string(end - start) +
                   " bytes long, longer than a file name may be (" + std::to_string(most) + ")";
        }
        start = end + 1;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && (errno == ELOOP || errno == ENAMETOOLONG)) {
        return path + ": " + std::strerror(errno);
    }
    return "";
}

std::string output_file_problem(const std::string& path) {
    if (std::string why = unmakeable_name_problem(path, true); !why.empty()) {
        return why;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) {
        return path + " is a folder, not a file";
    }
    // A FIFO would hold the run up until something reads it, and a device would be replaced by
    // the new file that takes the output's place.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return path +
               " is not a plain file (a FIFO, a device or a socket): an output is written "
               "whole as a new file in its place";
    }
    if (fs::exists(status) && ::access(path.c_str(), W_OK) != 0) {
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    return folder_problem(fs::path(path).parent_path());
}

std::string output_folder_problem(const std::string& path) {
    if (std::string why = unmakeable_name_problem(path, false); !why.empty()) {
        return why;
    }
    return folder_problem(fs::path(path));
}

}  // namespace command_line
