#include "tools/lib/cli/command_table.hpp"

#include <algorithm>
#include <ostream>

namespace cli {

namespace {

void usage(std::string_view program, std::span<const Command> commands, std::ostream& to) {
    to << "usage:\n";
    for (const Command& command : commands) {
        to << "  " << program << " " << command.synopsis << "\n";
    }
    for (const Command& command : commands) {
        to << "\n" << command.name << ":\n";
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
}

}  // namespace

int run_command_table(std::string_view program, std::span<const Command> commands, const Args& args,
                      std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << program << ": no command given\n";
        usage(program, commands, err);
        return 2;
    }
    const std::string& name = args.front();
    if (name == "--help" || name == "-h" || name == "help") {
        usage(program, commands, out);
        return 0;
    }
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&name](const Command& c) { return name == c.name; });
    if (command == commands.end()) {
        err << program << ": unknown command '" << name << "'\n";
        usage(program, commands, err);
        return 2;
    }
    const int status = command->run(Args(args.begin() + 1, args.end()), out, err);
    if (status == 2) {
        usage(program, commands, err);
    }
    return status;
}

}  // namespace cli
