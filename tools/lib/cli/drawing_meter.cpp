#include "tools/lib/cli/drawing_meter.hpp"

#include <cstddef>
#include <vector>

namespace cli {

namespace {

using Cycle = sim::DisplayController::Cycle;
using Kind = sim::DisplayController::CycleKind;

constexpr std::uint32_t kRowPitch = sim::DisplayController::kWidth * 3u;
// Bus cycles reserved for one drawing: a full screen's pixels four times over. Only the part a
// drawing fills is ever touched.
constexpr std::size_t kReservedCycles =
    std::size_t{4} * sim::DisplayController::kWidth * sim::DisplayController::kHeight * 3u;

// One address cycle and the pixels written from there on.
struct RowRun {
    std::uint32_t address = 0;
    std::uint64_t pixels = 0;
    bool uniform = true;
    std::uint32_t colour = 0;  // of the first pixel
};

// Joins row runs into rectangles: a run continues the rectangle above it when it starts one row
// pitch further on with the same width, unless both are plain and differ in colour (a box's body
// and the line drawn just below it).
class RectangleCounter {
  public:
    explicit RectangleCounter(DrawingFigures& figures) : figures_(figures) {}

    void add(const RowRun& run) {
        ++figures_.row_addresses;
        const bool continues = open_ && run.address == last_address_ + kRowPitch &&
                               run.pixels == width_ &&
                               !(uniform_ && run.uniform && run.colour != colour_);
        if (continues) {
            uniform_ = uniform_ && run.uniform;
        } else {
            close();
            open_ = true;
            width_ = run.pixels;
            uniform_ = run.uniform;
            colour_ = run.colour;
        }
        last_address_ = run.address;
    }

    void close() {
        if (open_) {
            ++figures_.rectangles;
            figures_.plain_rectangles += uniform_ ? 1 : 0;
        }
        open_ = false;
    }

  private:
    DrawingFigures& figures_;
    bool open_ = false;
    std::uint32_t last_address_ = 0;
    std::uint64_t width_ = 0;
    bool uniform_ = true;
    std::uint32_t colour_ = 0;
};

void count_rectangles(const std::vector<Cycle>& cycles, DrawingFigures& figures) {
    RectangleCounter counter(figures);
    RowRun run;
    bool in_run = false;
    std::uint32_t address = 0;
    unsigned address_bytes = 0;
    std::uint32_t pixel = 0;
    unsigned pixel_bytes = 0;
    for (const Cycle& cycle : cycles) {
        if (cycle.kind == Kind::AddressByte) {
            address |= static_cast<std::uint32_t>(cycle.byte) << (8u * address_bytes);
            if (++address_bytes == 3) {
                if (in_run) {
                    counter.add(run);
                }
                run = RowRun{address};
                in_run = true;
                address = 0;
                address_bytes = 0;
                pixel_bytes = 0;
            }
        } else if (cycle.kind == Kind::DataWrite && in_run) {
            pixel = (pixel << 8) | cycle.byte;
            if (++pixel_bytes == 3) {
                const std::uint32_t colour = pixel & 0xFFFFFFu;
                if (run.pixels == 0) {
                    run.colour = colour;
                } else if (colour != run.colour) {
                    run.uniform = false;
                }
                ++run.pixels;
                pixel_bytes = 0;
            }
        }
    }
    if (in_run) {
        counter.add(run);
    }
    counter.close();
}

std::uint64_t silent_cycles(const std::vector<Cycle>& cycles, std::uint64_t start,
                            std::uint64_t end) {
    std::uint64_t silent = 0;
    std::uint64_t previous = start;
    auto gap_until = [&](std::uint64_t when) {
        const std::uint64_t gap = when > previous ? when - previous : 0;
        if (gap > DrawingMeter::kWaitThresholdCycles) {
            silent += gap;
        }
        previous = when;
    };
    for (const Cycle& cycle : cycles) {
        gap_until(cycle.cycle);
    }
    gap_until(end);
    return silent;
}

}  // namespace

DrawingMeter::DrawingMeter(sim::Board& board)
    : board_(board),
      start_cycle_(board.clock.now()),
      start_pixels_(board.display.stats().pixels_written) {
    board_.display.clear_cycles();
    board_.display.reserve_cycles(kReservedCycles);
    board_.display.record_cycles(true);
}

DrawingMeter::~DrawingMeter() {
    board_.display.record_cycles(false);
    board_.display.clear_cycles();
}

DrawingFigures DrawingMeter::stop() {
    DrawingFigures figures;
    const std::uint64_t end = board_.clock.now();
    figures.cycles = end - start_cycle_;
    figures.pixels = board_.display.stats().pixels_written - start_pixels_;
    const auto& cycles = board_.display.cycles();
    count_rectangles(cycles, figures);
    figures.wait_cycles = silent_cycles(cycles, start_cycle_, end);
    board_.display.record_cycles(false);
    board_.display.clear_cycles();
    return figures;
}

}  // namespace cli
