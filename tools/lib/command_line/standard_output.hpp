// A tool's standard output written or failed loudly. The results a command prints are its output
// as much as its files: a write that fails (a full device, `> /dev/full`; a closed pipe,
// `| head -1`; a closed descriptor, `>&-`) ends the command as any output that cannot be written,
// with one line on standard error and exit status 1, once every other output is written.
//
// For that, before the command runs: a standard descriptor that the process was started without
// is opened on /dev/null the wrong way round (standard input for writing, output and error for
// reading), so that using it fails as using a closed one does, and so that no file the tool opens
// later takes its number (a picture written where the results should go, or read as
// `--uart-in -`); SIGPIPE is ignored, so that a closed pipe is a write error instead of
// the end of the process; and the output goes through a buffer of ours on descriptor 1 that keeps
// the first error. On a terminal it is written line by line.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace command_line {

class StandardOutput {
  public:
    StandardOutput();
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // Where the command prints.
    std::ostream& stream() { return stream_; }

    // Flushes what is left; "" when everything reached descriptor 1, else
    // "cannot write standard output: REASON" for the first write that failed.
    std::string finish();

  private:
    class Buffer final : public std::streambuf {
      public:
        Buffer();
        int error() const { return error_; }

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

      private:
        bool drain();

        char space_[8192];
        bool line_by_line_ = false;
        int error_ = 0;  // errno of the first failed write; nothing is written after it
    };

    Buffer buffer_;
    std::ostream stream_;
};

// The exit code of a command that ended with `code`, its standard output finished by
// `finish_text` (StandardOutput::finish): `code`, or after a failed write one line
// "PROGRAM: cannot write standard output: REASON" on `err` and 1, unless `code` already tells of
// another failure.
int with_standard_output(std::string_view program, std::ostream& err, int code,
                         const std::string& finish_text);

}  // namespace command_line
