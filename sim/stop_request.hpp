// A request from outside the simulation to end the run at its next safe point: a tool's signal
// handler (Ctrl-C) sets it, the runner and the emulator look at it where they look at the
// deadline. One flag for the whole process, since a signal concerns the whole process.
#pragma once

namespace sim {

// Sets the request. Safe in a signal handler: it only stores to a volatile std::sig_atomic_t.
void request_stop();
// Whether a stop was requested since the last clear_stop_request().
bool stop_requested();
void clear_stop_request();

}  // namespace sim
