// The firmware compiled for the host as the processor of a bench board (tools/lib/bench). Its
// globals are the process's own, so one such board at a time: a second is refused while one is
// open.
#pragma once

#include <memory>

#include "tools/lib/bench/bench_processor.hpp"

namespace opterm_sim {

// BenchError BoardInUse while another host-built board is open.
std::unique_ptr<bench::BenchProcessor> make_bench_host_processor();

}  // namespace opterm_sim
