#include "tools/lib/command_line/stop_on_signals.hpp"

#include <ostream>

#include "sim/core/clock.hpp"
#include "sim/core/stop_request.hpp"
#include "tools/lib/command_line/number_text.hpp"

namespace command_line {

namespace {

volatile std::sig_atomic_t g_signal = 0;
const char* g_cause = nullptr;

extern "C" void on_stop_signal(int number) {
    g_signal = number;
    sim::request_stop();
}

void install(int number, struct sigaction& previous) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_stop_signal;
    // SA_RESETHAND: the next one takes the default action; SA_RESTART: reads and writes in
    // progress go on.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
        sigaction(number, &action, nullptr);
    }
}

}  // namespace

StopOnSignals::StopOnSignals() {
    g_signal = 0;
    g_cause = nullptr;
    sim::clear_stop_request();
    install(SIGINT, previous_interrupt_);
    install(SIGTERM, previous_terminate_);
    install(SIGHUP, previous_hang_up_);
}

StopOnSignals::~StopOnSignals() {
    sigaction(SIGINT, &previous_interrupt_, nullptr);
    sigaction(SIGTERM, &previous_terminate_, nullptr);
    sigaction(SIGHUP, &previous_hang_up_, nullptr);
    sim::clear_stop_request();
}

ExitStatus StopOnSignals::after_signal(ExitStatus status, std::ostream& err,
                                       std::string_view who) const {
    if (status != ExitStatus::Success || g_signal == 0) {
        return status;
    }
    return fail(err, who, "stopped by " + stop_cause() + " after the run; its outputs are written",
                ExitStatus::Interrupted);
}

void request_stop_because(const char* cause) {
    g_cause = cause;
    sim::request_stop();
}

std::string stop_cause() {
    switch (g_signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return g_cause != nullptr ? g_cause : "stop requested";
    }
}

std::string interrupted_text(std::uint64_t cycles) {
    return "interrupted at " + fixed(sim::Clock::seconds(cycles), 3) + " s simulated (" +
           stop_cause() + ")";
}

}  // namespace command_line
