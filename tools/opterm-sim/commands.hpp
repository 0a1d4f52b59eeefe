// The commands of opterm-sim. Each takes the arguments after its name and returns the process exit
// status: 0 done, 1 an output could not be written, 2 bad arguments (with a message on `err`), 3
// the firmware parked the processor.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* synopsis;  // one usage line, after "opterm-sim "
    const char* summary;   // what it does, indented under the usage line
    int (*run)(const Args& args, std::ostream& out, std::ostream& err);
};

int run_main(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace cli
