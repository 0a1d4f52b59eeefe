// A file written whole or not at all: the new contents go to a file of a name of its own beside the
// destination (".NAME.PID.N.new", never one that exists), which replaces the destination by a
// rename only once everything is written and flushed. A failure, or an object destroyed before
// commit(), removes it and leaves the destination as it was: never a cut file in its place. A
// symbolic link is followed (the file it leads to is replaced, the link stays); a destination that
// is no plain file (a device such as /dev/null, a pipe) is written as it stands, since a rename
// would put a plain file in its place.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace sim {

class ReplacementFile {
  public:
    // How many bytes the name of the file beside the destination adds to the destination's own
    // name at most ("." before it, ".PID.N.new" after it), which a name must leave room for.
    static constexpr std::size_t kNameExtra = 16;

    // Creates the file beside `path` (whose folder must exist); "" or why not.
    std::string open(const std::string& path);
    ~ReplacementFile();
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    int descriptor() const { return fd_; }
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
};

}  // namespace sim
