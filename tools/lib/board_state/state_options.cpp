#include "tools/lib/board_state/state_options.hpp"

#include "tools/lib/command_line/option_value.hpp"

namespace board_state {

namespace {

constexpr double kLatestStateSecond = 1e6;

}  // namespace

bool take_state_options(std::vector<std::string>& args, StateOptions& options, std::string& error) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--load-state") {
            std::string value;
            if (!command_line::take_option_value(args, i, "a state file", value, error)) {
                return false;
            }
            options.load = value;
        } else if (args[i] == "--save-state") {
            std::string value;
            if (!command_line::take_option_value(args, i, "a state file (FILE or FILE@S)", value,
                                                 error)) {
                return false;
            }
            // FILE@S: what follows the last '@' is the second.
            const std::size_t at = value.rfind('@');
            if (at != std::string::npos) {
                const auto second =
                    command_line::parse_number_within(value.substr(at + 1), 0, kLatestStateSecond);
                if (!second || *second <= 0) {
                    error = "--save-state " + value + ": @S needs a simulated second above 0";
                    return false;
                }
                options.save_at = second;
                value.resize(at);
            }
            if (value.empty()) {
                error = "--save-state needs a file name before @S";
                return false;
            }
            options.save = value;
        } else {
            rest.push_back(args[i]);
        }
    }
    args = std::move(rest);
    return true;
}

bool take_call_state_options(std::vector<std::string>& args, StateOptions& options,
                             std::string& error) {
    if (!take_state_options(args, options, error)) {
        return false;
    }
    if (options.save_at) {
        error = "--save-state of call takes no @S: the state is saved after the last operation";
        return false;
    }
    return true;
}

void add_state_paths(const StateOptions& options, command_line::CommandPaths& paths) {
    if (options.load) {
        paths.read("--load-state", *options.load);
    }
    if (options.save) {
        paths.written("--save-state", *options.save);
    }
}

}  // namespace board_state
