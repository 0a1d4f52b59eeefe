#include "tools/opterm-sim/call_command.hpp"

#include <memory>
#include <ostream>

#include "firmware/board/system_clock.hpp"
#include "firmware/startup/startup.hpp"
#include "sim/board.hpp"
#include "sim/runner.hpp"
#include "tools/lib/cli/call_parsing.hpp"
#include "tools/lib/cli/call_session.hpp"
#include "tools/opterm-sim/operation_thunks.hpp"

namespace cli {

namespace {

// What the firmware run does; the runner takes a plain function as entry, so it reaches its call
// through these.
const OperationCall* g_call = nullptr;
std::uint32_t g_result = 0;

// The reset of the board as the firmware sees it: its variables zeroed, then the system clock.
void reset_entry() {
    zero_firmware_ram();
    mcu_clock_init();
}

void call_entry() {
    g_result = call_firmware_operation(*g_call->operation, g_call->arguments);
}

// Runs `entry` on the board for at most kCallDeadlineSeconds; "" when it returned, else why not.
std::string run_for_a_call(sim::Board& board, void (*entry)()) {
    const std::uint64_t deadline =
        board.clock.now() + sim::Clock::cycles_from_seconds(kCallDeadlineSeconds);
    switch (sim::run_until(board, deadline, entry)) {
        case sim::RunEnd::Returned:
            return "";
        case sim::RunEnd::Parked:
            return "the firmware parked the processor in a fault handler";
        case sim::RunEnd::Deadline:
            break;
    }
    return not_returned_text();
}

// The firmware compiled for the host, run on the board through the register seam.
class HostRunner final : public OperationRunner {
  public:
    explicit HostRunner(sim::Board& board) : board_(board) {}

    std::string reset() override {
        const std::string failed = run_for_a_call(board_, reset_entry);
        return failed.empty() ? "" : "mcu_clock_init() at reset: " + failed;
    }

    std::string call(const OperationCall& call, std::uint32_t& result) override {
        g_call = &call;
        const std::string failed = run_for_a_call(board_, call_entry);
        g_call = nullptr;
        result = g_result;
        return failed;
    }

  private:
    sim::Board& board_;
};

}  // namespace

int call_command(const Args& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto options = parse_call(args, error);
    if (!options) {
        err << "opterm-sim call: " << error << "\n";
        return 2;
    }

    if (!call_outputs_writable(*options, "opterm-sim", err)) {
        return 1;
    }
    sim::set_vector_table(g_pfnVectors.handlers.data(), g_pfnVectors.handlers.size());
    auto board = std::make_unique<sim::Board>();
    if (!attach_memory_images(*board, *options, "opterm-sim", err)) {
        return 1;
    }
    HostRunner runner(*board);
    return run_calls(*board, *options, runner, "opterm-sim", out, err);
}

}  // namespace cli
