// The version every tool prints for --version: the project's version and the commit the build was
// made from, both taken when the tool was built (a source generated at build time defines them).
#pragma once

#include <string>
#include <string_view>

namespace command_line {

extern const char* const kProjectVersion;  // "0.9.0", from the project's CMakeLists.txt
extern const char* const kBuildCommit;     // "4d93b16c32bc", "-modified" after it when it was

// "opterm-sim 0.9.0 (commit 4d93b16c32bc)"
std::string version_line(std::string_view program);

}  // namespace command_line
