#include <ostream>

#include "tools/opterm-sim/commands.hpp"
#include "tools/opterm-sim/options.hpp"
#include "tools/opterm-sim/run_command.hpp"

namespace cli {

namespace {

int run_run(const Args& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto options = parse_run(args, error);
    if (!options) {
        err << "opterm-sim run: " << error << "\n";
        return 2;
    }
    return run_command(*options, out, err);
}

// One line per command; add a command here and in its own file.
constexpr Command kCommands[] = {
    {"run", "run [--seconds S] [--png FILE] [--vcd FILE]",
     "reset the simulated board and run the firmware for S seconds of simulated time (default 20);\n"
     "write the panel as a PNG (default out/panel.png) and, with --vcd, every level change of the\n"
     "display bus pins as a Value Change Dump",
     run_run},
};

void usage(std::ostream& to) {
    to << "usage:\n";
    for (const Command& command : kCommands) {
        to << "  opterm-sim " << command.synopsis << "\n";
    }
    for (const Command& command : kCommands) {
        to << "\n" << command.name << ":\n";
        std::string text = command.summary;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            to << "    " << text.substr(start, end - start) << "\n";
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
}

}  // namespace

int run_main(const Args& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "opterm-sim: no command given\n";
        usage(err);
        return 2;
    }
    const std::string& name = args.front();
    if (name == "--help" || name == "-h" || name == "help") {
        usage(out);
        return 0;
    }
    for (const Command& command : kCommands) {
        if (name == command.name) {
            const int status = command.run(Args(args.begin() + 1, args.end()), out, err);
            if (status == 2) {
                usage(err);
            }
            return status;
        }
    }
    err << "opterm-sim: unknown command '" << name << "'\n";
    usage(err);
    return 2;
}

}  // namespace cli
