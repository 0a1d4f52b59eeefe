#include "sim/stop_request.hpp"

#include <csignal>

namespace sim {

namespace {
volatile std::sig_atomic_t g_stop_requested = 0;
}  // namespace

void request_stop() {
    g_stop_requested = 1;
}

bool stop_requested() {
    return g_stop_requested != 0;
}

void clear_stop_request() {
    g_stop_requested = 0;
}

}  // namespace sim
