// opterm-emu: runs the firmware image, instruction by instruction, on the simulated board.
#include <ostream>
#include <string>
#include <vector>

#include "tools/lib/command_line/guarded_main.hpp"
#include "tools/opterm-emu/commands.hpp"

int main(int argc, char** argv) {
    return command_line::tool_main("opterm-emu", [&](std::ostream& out, std::ostream& err) {
        return opterm_emu::run_main(std::vector<std::string>(argv + 1, argv + argc), out, err);
    });
}
