// A board for tests that drive the firmware step by step: the simulated board, the processor that
// runs its firmware, and everything a test does to it or looks at between two steps. Each
// refusal is a BenchError of one kind with one line (bench_error.hpp); nothing is changed then.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/board/board.hpp"
#include "sim/faults/fault_plan.hpp"
#include "tools/lib/bench/bench_processor.hpp"
#include "tools/lib/bench/bus_transactions.hpp"
#include "tools/lib/bench/pin_watch.hpp"
#include "tools/lib/golden/golden_check.hpp"
#include "tools/lib/panel_text/text_reader.hpp"
#include "tools/lib/tracing/board_tracing.hpp"

namespace bench {

// What the board starts with: its memory image files (as --fram-image, --flash-image and
// --image-snapshot of the tools), faults from their instants on.
struct BoardSetup {
    std::optional<std::string> fram_image;
    std::optional<std::string> flash_image;
    bool image_snapshot = false;
    std::vector<std::string> faults;  // "rtc-absent", "power-cut@3" as --fault takes them
};

enum class Memory { Fram, Flash };

// The clock chip's time and date; hour 0..23.
struct ClockTime {
    unsigned year = 2000;
    unsigned month = 1;
    unsigned day = 1;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
};

class BenchBoard {
  public:
    // Longest stretch of simulated time one call may ask for.
    static constexpr double kMaxSeconds = 86400.0;

    BenchBoard(std::unique_ptr<BenchProcessor> processor, const BoardSetup& setup);
    ~BenchBoard();
    BenchBoard(const BenchBoard&) = delete;
    BenchBoard& operator=(const BenchBoard&) = delete;

    std::string_view runner() const { return processor_->runner(); }
    sim::Board& board() { return *board_; }
    const sim::Board& board() const { return *board_; }
    // Simulated seconds since power-up.
    double now() const;

    // Runs the firmware for `seconds` of simulated time (from its reset entry the first time).
    // BadRange for a negative or too long time, FirmwareStopped when it stops before the end.
    void run_for(double seconds);
    // Runs until `condition` holds, asked at once and after every `every` seconds of simulated
    // time, for at most `timeout` seconds; returns the simulated time it held at. Timeout when it
    // never held, with the condition's `what` in the message; an exception of the condition passes
    // through with the board stopped where it was asked.
    double run_until(const std::function<bool()>& condition, double timeout, double every,
                     std::string_view what = "the condition");
    // Runs until the display bus has rested for 100 us (the main loop rests after a finished
    // frame while it reads the clock chip), at most `timeout` seconds.
    double settle(double timeout = 1.0);

    // The operation of that name (the `call` list) with its arguments; its result (0 when none).
    std::uint32_t call(std::string_view name, std::span<const std::uint32_t> arguments);

    // The host's terminal sends `bytes` to UART0 at 9600 baud, starting at simulated second `at`
    // (now when absent; BadRange for one already past), after what it still has to send.
    void send_uart(std::vector<std::uint8_t> bytes, std::optional<double> at);
    // Every byte the firmware sent on UART0 that the log still holds, oldest first.
    std::vector<std::uint8_t> uart_sent() const;

    void set_clock_time(const ClockTime& time);
    ClockTime clock_time() const;

    std::vector<std::uint8_t> read_memory(Memory memory, std::uint32_t address,
                                          std::uint32_t length) const;
    void write_memory(Memory memory, std::uint32_t address, std::span<const std::uint8_t> bytes);
    std::uint32_t memory_size(Memory memory) const;
    // The chip's whole contents written to, or loaded from, an image file (file offset = chip
    // address); File when it cannot be, BadRange for a file of the wrong size.
    void save_image(Memory memory, const std::string& path) const;
    void load_image(Memory memory, const std::string& path);

    int pin(std::string_view name) const;
    std::uint64_t edges(std::string_view name, Edge edge = Edge::Both) const;

    // The panel, 240 x 320, R G B each pixel, rows top to bottom.
    std::vector<std::uint8_t> panel_rgb() const;
    void write_panel_png(const std::string& path, int scale = 1) const;
    // The text drawn in that rectangle of the panel (tools/lib/panel_text), nullopt when none;
    // BadRange for a rectangle that is empty or leaves the panel.
    std::optional<panel_text::TextRun> panel_text(const panel_text::Region& region) const;

    // The panel against its golden picture (tools/lib/golden); BadRange for a region that leaves
    // the panel or a tolerance outside 0..255, File when a picture cannot be read or written.
    golden::Check check_panel(const golden::CheckRequest& request) const;

    // Puts the fault `name` on the board now or from simulated second `at`.
    void fault(std::string_view name, std::optional<double> at = std::nullopt);

    BusMark mark() const { return mark_buses(*board_); }
    BusTransactions since(const BusMark& mark) const { return transactions_since(*board_, mark); }

    // A trace of the board's wires (groups as --trace takes them, "" for all) from now until
    // stop_trace; one at a time.
    void start_trace(const std::string& path, const std::string& groups);
    void stop_trace();
    bool tracing() const { return trace_ != nullptr; }

    // The firmware variable's bytes / value (little-endian, at most 8 bytes).
    std::vector<std::uint8_t> variable_bytes(std::string_view name) const;
    std::uint64_t variable(std::string_view name) const;

    // The board's and the processor's whole state written to `path` (the runner's state file):
    // NotInThisRunner while the host-built firmware is in the middle of a step of its own (held
    // by a run, or stopped inside one), File when it cannot be written.
    void save_state(const std::string& path);
    // The state in `path` put back, the firmware going on from there: NotInThisRunner while the
    // host-built firmware is held by a run, File when the file cannot be read or is no state of
    // this runner, firmware and board. A trace being written starts again at the state's instant.
    void load_state(const std::string& path);

    // The image's executed instructions counted from now on, written as LCOV line and branch data
    // (as opterm-emu --coverage writes it) by write_coverage: NotInThisRunner on the host-built
    // firmware, File when the image has no line table or the file cannot be written.
    void start_coverage();
    void write_coverage(const std::string& path, const std::string& test_name) const;

    // Called between steps of a long run (every 0.1 s of simulated time); what it throws ends the
    // run there, the firmware held where it stood.
    void set_between_steps(std::function<void()> look) { between_steps_ = std::move(look); }

    // One line: runner, simulated time, the clock chip, register writes, pixels, violations and
    // how the firmware stands.
    std::string summary() const;

  private:
    void run_to_cycle(std::uint64_t cycle);
    // After a step that stopped: a lost power is why, whatever the processor saw.
    void note_power_loss();

    std::unique_ptr<sim::Board> board_;
    std::unique_ptr<BenchProcessor> processor_;
    std::unique_ptr<PinWatch> pins_;
    std::unique_ptr<tracing::BoardTracing> trace_;
    std::string trace_path_;  // the trace being written, for a load_state to start it again
    tracing::TraceChoice trace_choice_;
    std::function<void()> between_steps_;
    std::string stopped_;  // why the firmware stopped, once it has
    // Where the last run_for was to end, and where it did (see run_for).
    std::uint64_t planned_end_ = 0;
    std::uint64_t stopped_at_ = UINT64_MAX;
};

// A time in simulated seconds that a call takes: BadRange unless 0 <= seconds <= kMaxSeconds.
void check_seconds(std::string_view what, double seconds);

}  // namespace bench
