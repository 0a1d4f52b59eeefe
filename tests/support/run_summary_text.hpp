// A run's summary as two runs that went the same way print it: the lines before the files it
// names, without the wall time of its first line ("simulated 18.003 s in 1.06 s wall: ...").
#pragma once

#include <string>

namespace test_support {

inline std::string summary_without_wall_time(const std::string& out) {
    std::string first = out.substr(0, out.find("panel picture:"));
    const std::size_t in = first.find(" in ");
    const std::size_t wall = first.find(" wall");
    return in == std::string::npos || wall == std::string::npos ? first
                                                                : first.erase(in, wall + 5 - in);
}

}  // namespace test_support
