#include "tools/opterm-sim/run_command.hpp"

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "firmware/startup/startup.hpp"
#include "sim/board.hpp"
#include "sim/png_writer.hpp"
#include "sim/runner.hpp"
#include "sim/vcd_writer.hpp"

namespace cli {

namespace {

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

int run_command(const RunOptions& options, std::ostream& out, std::ostream& err) {
    auto board = std::make_unique<sim::Board>();
    std::unique_ptr<sim::VcdWriter> vcd;
    if (options.vcd) {
        std::string error;
        vcd = sim::VcdWriter::open(*options.vcd, board->clock, board->port_g, board->port_k,
                                   board->port_a, &error);
        if (!vcd) {
            err << "opterm-sim: cannot write the bus trace: " << error << "\n";
            return 1;
        }
    }

    const auto wall_start = std::chrono::steady_clock::now();
    sim::run_until(*board, sim::Clock::cycles_from_seconds(options.seconds), ResetISR);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_start;

    std::string error;
    if (vcd && !vcd->close(&error)) {
        err << "opterm-sim: cannot write the bus trace: " << error << "\n";
        return 1;
    }
    if (!sim::write_png(options.png, sim::DisplayController::kWidth, sim::DisplayController::kHeight,
                        board->display.panel_rgb(), &error)) {
        err << "opterm-sim: cannot write the panel picture: " << error << "\n";
        return 1;
    }

    const auto& stats = board->display.stats();
    out << "simulated " << fixed(sim::Clock::seconds(board->clock.now()), 3) << " s in "
        << fixed(wall.count(), 2) << " s wall: " << stats.register_writes
        << " controller register writes, " << stats.pixels_written << " pixels written, "
        << stats.violations.total() << " protocol violations\n";
    if (board->processor_parked) {
        out << "the firmware parked the processor in a fault handler\n";
    }
    const auto& bus = board->bus.counters();
    if (bus.unmapped + bus.unclocked != 0) {
        out << "warning: " << bus.unmapped << " accesses to unmapped registers and " << bus.unclocked
            << " to modules with their clock off\n";
    }
    out << "panel picture: " << options.png << "\n";
    if (options.vcd) {
        out << "bus trace: " << *options.vcd << "\n";
    }
    return board->processor_parked ? 3 : 0;
}

}  // namespace cli
