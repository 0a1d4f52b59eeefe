// opterm-sim: runs the terminal's firmware on the simulated board.
#include <iostream>
#include <string>
#include <vector>

#include "tools/opterm-sim/options.hpp"
#include "tools/opterm-sim/run_command.hpp"

namespace {

constexpr const char* kUsage =
    "usage: opterm-sim run [--seconds S] [--png FILE] [--vcd FILE]\n"
    "  run    reset the simulated board and run the firmware for S seconds of simulated time\n"
    "         (default 20); write the panel as a PNG (default out/panel.png) and, with --vcd, every\n"
    "         level change of the display bus pins as a Value Change Dump\n";

int usage_error(const std::string& message) {
    std::cerr << "opterm-sim: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usage_error("no command given");
    }
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "run") {
        std::string error;
        const auto options = cli::parse_run(args, error);
        if (!options) {
            return usage_error(error);
        }
        return cli::run_command(*options, std::cout, std::cerr);
    }
    return usage_error("unknown command '" + command + "'");
}
