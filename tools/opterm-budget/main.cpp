// opterm-budget: the firmware image's budgets (flash, RAM, worst-case and measured stack).
#include <ostream>
#include <string>
#include <vector>

#include "tools/lib/command_line/guarded_main.hpp"
#include "tools/opterm-budget/budget_command.hpp"

int main(int argc, char** argv) {
    return command_line::tool_main("opterm-budget", [&](std::ostream& out, std::ostream& err) {
        return opterm_budget::budget_main(std::vector<std::string>(argv + 1, argv + argc), out,
                                          err);
    });
}
