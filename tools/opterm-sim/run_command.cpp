#include "tools/opterm-sim/run_command.hpp"

#include <chrono>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "firmware/startup/startup.hpp"
#include "sim/board.hpp"
#include "sim/runner.hpp"
#include "sim/vcd_writer.hpp"
#include "tools/lib/cli/picture_scale.hpp"
#include "tools/lib/cli/run_summary.hpp"
#include "tools/lib/cli/uart_input.hpp"

namespace cli {

int run_command(const RunOptions& given, std::ostream& out, std::ostream& err) {
    RunOptions options = given;
    if (const std::string refused = prepare_run_outputs(options, "opterm-sim"); !refused.empty()) {
        err << "opterm-sim run: " << refused << "\n";
        return 1;
    }
    std::vector<std::uint8_t> uart_bytes;
    if (options.uart_in) {
        std::string error;
        auto bytes = read_uart_input(*options.uart_in, std::cin, error);
        if (!bytes) {
            err << "opterm-sim run: --uart-in: " << error << "\n";
            return 2;
        }
        uart_bytes = std::move(*bytes);
    }

    sim::set_vector_table(g_pfnVectors.handlers.data(), g_pfnVectors.handlers.size());
    auto board = std::make_unique<sim::Board>();
    board->uart0.send_from_host(uart_bytes);
    for (const auto& [path, attach] :
         {std::pair{options.fram_image, &sim::Board::attach_fram_image},
          std::pair{options.flash_image, &sim::Board::attach_flash_image}}) {
        const std::string refused = path ? ((*board).*attach)(*path) : "";
        if (!refused.empty()) {
            err << "opterm-sim: " << refused << "\n";
            return 1;
        }
    }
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
    // Stop at the first rest of the display bus after the deadline (the main loop rests while it
    // reads the clock chip), so that the picture is a finished frame and not one caught
    // mid-repaint.
    constexpr sim::Settle kFinishedFrame{sim::Clock::kHz / 10000, sim::Clock::kHz};  // 100 us, 1 s
    sim::run_until(*board, sim::Clock::cycles_from_seconds(options.seconds), ResetISR,
                   kFinishedFrame);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_start;
    if (const std::string unsaved = board->save_images(); !unsaved.empty()) {
        err << "opterm-sim: " << unsaved << "\n";
        return 1;
    }

    std::string error;
    if (vcd && !vcd->close(&error)) {
        err << "opterm-sim: cannot write the bus trace: " << error << "\n";
        return 1;
    }
    if (!write_scaled_png(options.png, sim::DisplayController::kWidth,
                          sim::DisplayController::kHeight, board->display.panel_rgb(),
                          options.scale, &error)) {
        err << "opterm-sim: cannot write the panel picture: " << error << "\n";
        return 1;
    }

    write_run_summary(out, *board, wall.count(), options, uart_bytes.size());
    return board->processor_parked ? 3 : 0;
}

}  // namespace cli
