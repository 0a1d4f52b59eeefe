#include "tools/lib/cli/call_session.hpp"

#include <cstdio>
#include <ostream>

#include "tools/lib/cli/output_paths.hpp"
#include "tools/lib/cli/picture_scale.hpp"

namespace cli {

namespace {

std::string milliseconds(std::uint64_t cycles) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f ms", sim::Clock::seconds(cycles) * 1000.0);
    return text;
}

std::string echo(const OperationCall& call) {
    std::string text{call.operation->name};
    text += '(';
    for (std::size_t i = 0; i < call.argument_texts.size(); ++i) {
        text += (i == 0 ? "" : ", ") + call.argument_texts[i];
    }
    return text + ')';
}

int finish(sim::Board& board, const CallOptions& options, std::string_view tool,
           std::ostream& err) {
    if (const std::string unsaved = board.save_images(); !unsaved.empty()) {
        err << tool << ": " << unsaved << "\n";
        return 1;
    }
    std::string error;
    if (options.png && !write_scaled_png(*options.png, sim::DisplayController::kWidth,
                                         sim::DisplayController::kHeight, board.display.panel_rgb(),
                                         options.scale, &error)) {
        err << tool << ": cannot write the panel picture: " << error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

std::string hex_text(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

std::string not_returned_text() {
    char text[96];
    std::snprintf(text, sizeof text, "did not return within %.0f s of simulated time",
                  kCallDeadlineSeconds);
    return text;
}

bool call_outputs_writable(const CallOptions& options, std::string_view tool, std::ostream& err) {
    if (!options.png) {
        return true;
    }
    const std::string why = output_file_problem(*options.png);
    if (!why.empty()) {
        err << tool << " call: --png: " << why << "\n";
    }
    return why.empty();
}

bool attach_memory_images(sim::Board& board, const CallOptions& options, std::string_view tool,
                          std::ostream& err) {
    std::string refused;
    if (options.fram_image) {
        refused = board.attach_fram_image(*options.fram_image);
    }
    if (refused.empty() && options.flash_image) {
        refused = board.attach_flash_image(*options.flash_image);
    }
    if (!refused.empty()) {
        err << tool << ": " << refused << "\n";
        return false;
    }
    return true;
}

int run_calls(sim::Board& board, const CallOptions& options, OperationRunner& runner,
              std::string_view tool, std::ostream& out, std::ostream& err) {
    if (const std::string failed = runner.reset(); !failed.empty()) {
        err << tool << " call: " << failed << "\n";
        runner.write_failure_details(err);
        const int saved = finish(board, options, tool, err);
        return saved != 0 ? saved : 3;
    }
    for (const OperationCall& call : options.calls) {
        const std::uint64_t start = board.clock.now();
        std::uint32_t result = 0;
        if (const std::string failed = runner.call(call, result); !failed.empty()) {
            err << tool << " call: " << echo(call) << ": " << failed << "\n";
            runner.write_failure_details(err);
            const int saved = finish(board, options, tool, err);
            return saved != 0 ? saved : 3;
        }
        out << echo(call);
        if (call.operation->result == ResultKind::Number) {
            out << " = " << hex_text(result);
        }
        out << "  (" << milliseconds(board.clock.now() - start) << ")\n";
    }
    const int saved = finish(board, options, tool, err);
    if (saved == 0 && options.png) {
        out << "panel picture: " << *options.png << "\n";
    }
    return saved;
}

}  // namespace cli
