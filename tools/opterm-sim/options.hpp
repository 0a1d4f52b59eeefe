// Command-line parsing for opterm-sim: small, strict, and with messages that say what was wrong.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct RunOptions {
    double seconds = 20.0;
    std::string png = "out/panel.png";
    std::optional<std::string> vcd;
};

// Parses the arguments after "run"; on error returns nullopt and sets `error`.
std::optional<RunOptions> parse_run(const std::vector<std::string>& args, std::string& error);

// A strictly positive, finite number of seconds (at most one simulated day), or nullopt.
std::optional<double> parse_seconds(const std::string& text);

}  // namespace cli
