// opterm-sim: runs the terminal's firmware on the simulated board.
#include <iostream>
#include <string>
#include <vector>

#include "tools/lib/cli/guarded_main.hpp"
#include "tools/opterm-sim/commands.hpp"

int main(int argc, char** argv) {
    return cli::guarded_main("opterm-sim", std::cerr, [&] {
        return cli::run_main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    });
}
