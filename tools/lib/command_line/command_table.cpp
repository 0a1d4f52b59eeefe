#include "tools/lib/command_line/command_table.hpp"

#include <algorithm>
#include <ostream>

#include "tools/lib/command_line/option_grammar.hpp"
#include "tools/lib/command_line/version.hpp"

namespace command_line {

namespace {

// The command's summary, each line indented under its usage line.
void summary(const Command& command, std::ostream& to) {
    const std::string text = command.summary;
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

void usage(std::string_view program, std::span<const Command> commands, std::ostream& to) {
    to << "usage:\n";
    for (const Command& command : commands) {
        to << "  " << program << " " << command.synopsis << "\n";
    }
    to << "  " << program << " --version\n"
       << "Options take their value as --opt VALUE or --opt=VALUE, each once (--fault once per\n"
       << "fault); --help anywhere in a command prints its usage (docs/command-line.md).\n";
    for (const Command& command : commands) {
        to << "\n" << command.name << ":\n";
        summary(command, to);
    }
}

const Command* find_command(std::span<const Command> commands, std::string_view name) {
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [name](const Command& c) { return name == c.name; });
    return command == commands.end() ? nullptr : &*command;
}

bool is_help(std::string_view word) {
    return word == "--help" || word == "-h" || word == "help";
}

}  // namespace

ExitStatus run_command_table(std::string_view program, std::span<const Command> commands,
                             const Args& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        return fail(err, program,
                    "no command given (" + std::string(program) + " --help lists them)",
                    ExitStatus::BadArguments);
    }
    const std::string& name = args.front();
    if (is_help(name) && args.size() == 1) {
        usage(program, commands, out);
        return ExitStatus::Success;
    }
    if (name == "--version" || (find_command(commands, name) && asks_for_version(args))) {
        out << version_line(program) << "\n";
        return ExitStatus::Success;
    }
    // "help CMD" and "CMD ... --help": that command's usage alone.
    const bool help_on = is_help(name) && args.size() == 2;
    const bool asks_help =
        find_command(commands, name) && asks_for_help(Args(args.begin() + 1, args.end()));
    if (help_on || asks_help) {
        const std::string& wanted = help_on ? args[1] : name;
        const Command* command = find_command(commands, wanted);
        if (command == nullptr) {
            return fail(err, program,
                        "help: unknown command '" + wanted + "' (" + std::string(program) +
                            " --help lists the commands)",
                        ExitStatus::BadArguments);
        }
        out << "usage: " << program << " " << command->synopsis << "\n";
        summary(*command, out);
        return ExitStatus::Success;
    }
    const Command* command = find_command(commands, name);
    if (command == nullptr) {
        return fail(err, program,
                    "unknown command '" + name + "' (" + std::string(program) +
                        " --help lists the commands)",
                    ExitStatus::BadArguments);
    }
    std::string error;
    const auto read =
        read_option_grammar(Args(args.begin() + 1, args.end()), command->options, error);
    if (!read) {
        return fail(err, std::string(program) + " " + command->name, error,
                    ExitStatus::BadArguments);
    }
    return command->run(*read, out, err);
}

}  // namespace command_line
