// Runs a shell command line, for tests that hand our files to other programs (sigrok-cli,
// GTKWave), and gives back what it printed.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace test_support {

// The standard output of `command`, or nullopt when it could not be run or failed.
inline std::optional<std::string> shell_output(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, n);
    }
    if (::pclose(pipe) != 0) {
        return std::nullopt;
    }
    return text;
}

}  // namespace test_support
