// A tool of the build run to its end as a process of its own, with a standard output of the test's
// choice (a file, a pipe whose reading end is already closed, the full device /dev/full, or none at
// all) and, to stand in for a full disk, a limit on the size of every file it writes
// (RLIMIT_FSIZE, with SIGXFSZ ignored, so that a write past it fails as on a full disk).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/file_contents.hpp"
#include "tests/support/spawned_tool.hpp"

namespace test_support {

enum class StandardOutputTo { File, ClosedPipe, FullDevice, Nothing };

struct ToolProcess {
    StandardOutputTo out = StandardOutputTo::File;
    std::optional<rlim_t> file_size_limit;  // bytes
};

struct ToolEnd {
    int status = -1;  // the exit status, or -1 when the process did not exit by itself
    std::string out;  // what reached the file, with StandardOutputTo::File
    std::string err;
};

// Runs `program` with `args` to its end; its output goes to `folder`/out.txt and err.txt.
inline ToolEnd run_tool_streams(const std::filesystem::path& program,
                                const std::vector<std::string>& args, const ToolProcess& how,
                                const std::filesystem::path& folder) {
    const std::filesystem::path out = folder / "out.txt";
    const std::filesystem::path err = folder / "err.txt";
    CommandWords command(program, args);
    int pipe_ends[2] = {-1, -1};
    if (how.out == StandardOutputTo::ClosedPipe) {
        if (::pipe(pipe_ends) != 0) {
            return {};
        }
        ::close(pipe_ends[0]);  // nobody will ever read: every write to the pipe fails
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int input = ::open("/dev/null", O_RDONLY);
        ::dup2(input, STDIN_FILENO);
        const int error = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(error, STDERR_FILENO);
        switch (how.out) {
            case StandardOutputTo::File:
                ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
                break;
            case StandardOutputTo::ClosedPipe:
                ::dup2(pipe_ends[1], STDOUT_FILENO);
                break;
            case StandardOutputTo::FullDevice:
                ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
                break;
            case StandardOutputTo::Nothing:
                ::close(STDOUT_FILENO);
                break;
        }
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            ::signal(signal, SIG_DFL);
        }
        if (how.file_size_limit) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*how.file_size_limit, *how.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(command.argv[0], command.argv.data());
        ::_exit(127);
    }
    if (pipe_ends[1] >= 0) {
        ::close(pipe_ends[1]);
    }
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, file_text(out),
            file_text(err)};
}

}  // namespace test_support
