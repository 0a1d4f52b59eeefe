// A tool of the build run as a process of its own, for tests of what only a real process shows
// (signals, exit statuses): its standard output and error go to files, SIGINT, SIGTERM and SIGHUP
// take their default actions in it whatever the test program was started with.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test_support {

// `program` and `args` as the words of a command line, and the argument vector over them (ended
// by nullptr) that exec and posix_spawn take; the vector points into the words.
struct CommandWords {
    CommandWords(const std::filesystem::path& program, const std::vector<std::string>& args)
        : words{program.string()} {
        words.insert(words.end(), args.begin(), args.end());
        for (std::string& word : words) {
            // cppcheck-suppress useStlAlgorithm ; reads better than transform with a back_inserter
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
    }
    CommandWords(const CommandWords&) = delete;
    CommandWords& operator=(const CommandWords&) = delete;

    std::vector<std::string> words;
    std::vector<char*> argv;
};

class SpawnedTool {
  public:
    // Starts `program` with `args`; `out` and `err` receive its output streams, `in` (nothing by
    // default) is its standard input.
    SpawnedTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& out, const std::filesystem::path& err,
                const std::filesystem::path& in = "/dev/null") {
        CommandWords command(program, args);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        sigaddset(&defaults, SIGHUP);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn(&pid_, program.c_str(), &files, &attributes, command.argv.data(),
                        environ) != 0) {
            pid_ = -1;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
    }
    ~SpawnedTool() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    SpawnedTool(const SpawnedTool&) = delete;
    SpawnedTool& operator=(const SpawnedTool&) = delete;

    bool started() const { return pid_ > 0; }

    // Waits until `ready` holds or the process has ended, looking every few milliseconds; false
    // when it ended first or `limit` passed (a safety net against a hung test, not a measurement).
    bool wait_until(const std::function<bool()>& ready, std::chrono::seconds limit) {
        const auto give_up = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < give_up) {
            if (ready()) {
                return true;
            }
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void signal(int number) const { ::kill(pid_, number); }

    // Whether the process has a handler of its own for `number` now (Linux: the SigCgt mask of
    // /proc/PID/status), so that a signal sent then reaches that handler.
    bool catches(int number) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("SigCgt:")) {
                const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
                return ((mask >> (number - 1)) & 1u) != 0;
            }
        }
        return false;
    }

    // Waits for the end; the wait status as waitpid gives it (-1 if it was never started).
    int wait() {
        if (pid_ > 0) {
            while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
        return status_;
    }

  private:
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace test_support
