// A file written whole or not at all: the new contents go to a file of a name of its own beside the
// destination (".NAME.PID.N.new", never one that exists), which replaces the destination by a
// rename only once everything is written and flushed. A failure, or an object destroyed before
// commit(), removes it and leaves the destination as it was: never a cut file in its place. A
// destination that is no plain file (a device such as /dev/null, a pipe) is written as it stands,
// since a rename would put a plain file in its place.
//
// A process killed before it could remove its file (kill -9, a power loss) leaves it behind under
// that name: hidden, and marked as unfinished by ".new" and the process's number. The first
// replacement file that a later process opens in the same folder removes every such file of ours
// there whose process no longer runs (a file of a process that still runs is left to it).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace sim {

class ReplacementFile {
  public:
    // Creates the file beside `path` (whose folder must exist); "" or why not. When `path` is a
    // symbolic link to a file, that file is the destination (and the link stays a link).
    std::string open(const std::string& path);
    ~ReplacementFile();
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    int descriptor() const { return fd_; }
    // The name of the file being written, for a writer that opens the file by its name (its
    // writes reach the same file, and commit() flushes them with the rest).
    const std::string& temporary_path() const { return in_place_ ? path_ : temporary_; }
    // Writes all of `bytes` at the file's end (through the descriptor); "" or why not, naming the
    // destination.
    std::string write(std::string_view bytes);
    // The file as a stream (made once; the object keeps owning it).
    std::FILE* stream();
    // The destination's permissions, when it exists, as an update in place would keep them.
    std::string keep_permissions();
    // Flushes and closes the file and puts it in the destination's place; "" or why not.
    std::string commit();

  private:
    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    bool in_place_ = false;  // a device or a pipe, written as it stands
};

// Whether `name` (a file name without its folder) is that of a replacement file of a process that
// no longer runs: ".NAME.PID.N.new" with PID a process that does not exist.
bool is_abandoned_replacement(const std::string& name);

// Removes, in `folder`, the replacement files that killed processes left behind
// (is_abandoned_replacement) and that belong to this process's user; returns how many it removed.
int remove_abandoned_replacements(const std::string& folder);

}  // namespace sim
