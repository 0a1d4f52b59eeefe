#include "tools/lib/command_line/version.hpp"

namespace command_line {

std::string version_line(std::string_view program) {
    return std::string(program) + " " + kProjectVersion + " (commit " + kBuildCommit + ")";
}

}  // namespace command_line
