// The last stretch of a Value Change Dump: the header as it is, the level of every wire at the
// window's start (as $dumpvars), then every change from there on. What a failing test keeps of
// the trace recorded while it ran.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// Writes the part of the trace at `from` from `from_ns` on to `to`; "" or why not.
std::string write_vcd_window(const std::string& from, const std::string& to, std::uint64_t from_ns);

}  // namespace bench
