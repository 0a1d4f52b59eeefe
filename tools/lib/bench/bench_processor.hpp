// The processor of a bench board: the firmware compiled for the host (tools/opterm-sim) or the
// image in the emulator (tools/opterm-emu). A run here can stop at any instant and go on later
// from where it stopped, which the tools' one-shot runs never need.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/board/board.hpp"
#include "tools/lib/bench/bench_error.hpp"
#include "tools/lib/operation_table/operation_description.hpp"

namespace bench {

class BenchProcessor {
  public:
    virtual ~BenchProcessor() = default;

    // "sim" or "emu".
    virtual std::string_view runner() const = 0;

    // Puts the firmware on `board`, which outlives the processor; "" or why not.
    virtual std::string attach(sim::Board& board) = 0;

    // Lets the firmware run from where it stands (from its reset entry the first time) until the
    // board's clock reaches `cycle`. "" at that cycle, else why the firmware stopped before it (a
    // fault, the processor parked); the firmware stays stopped then.
    virtual std::string run_until(std::uint64_t cycle) = 0;

    // Calls `operation` with the first `operation.arity` words of `arguments` at the board's
    // current instant, to its end: before any run on the firmware as `call` resets it (its
    // variables zeroed, the system clock set up), after one between two steps of the firmware's
    // own run, which goes on afterwards as it stood. "" with `result` set, or why it did not
    // return.
    virtual std::string call(const operation_table::FirmwareOperation& operation,
                             std::span<const std::uint32_t> arguments, std::uint32_t& result) = 0;

    // Runs until the main loop has finished a frame, at most until `latest_cycle`, where the
    // runner can tell that better than by a rest of the display bus: Finished, NotReached (the
    // limit came first; the firmware held there), Stopped (with why in `why`), or NotKnown when
    // the runner leaves it to the bus's rest.
    enum class Frame { Finished, NotReached, Stopped, NotKnown };
    virtual Frame finish_frame(std::uint64_t /*latest_cycle*/, std::string& /*why*/) {
        return Frame::NotKnown;
    }

    // The bytes of the firmware variable `name` as they stand now, or nullopt when the firmware
    // has no variable of that name that this runner can read.
    virtual std::optional<std::vector<std::uint8_t>> variable(std::string_view name) const = 0;

    // The variables `variable` knows by name (for the error that names the nearest), may be empty
    // where any symbol of the image goes.
    virtual std::vector<std::string_view> variable_names() const = 0;

    // A refusal of save_state or load_state: the bench's kind of error and one line; no text:
    // done.
    struct StateRefusal {
        ErrorKind kind = ErrorKind::File;
        std::string text;
        explicit operator bool() const { return !text.empty(); }
    };

    // Writes the board's and the processor's whole state to `path` as the runner's `call
    // --save-state` does (the emulator at any instant, the host-built firmware between two of
    // its steps only: docs/snapshots.md).
    virtual StateRefusal save_state(const std::string& path) = 0;
    // Puts a state that save_state of this runner wrote back into the board and the processor:
    // the firmware goes on from there (in the emulator as opterm-emu's --load-state; the
    // host-built firmware with calls, between two of its steps). Nothing changes on a refusal.
    virtual StateRefusal load_state(const std::string& path) = 0;

    // Whether this runner counts the image's executed instructions for coverage (the emulator).
    virtual bool counts_coverage() const { return false; }
    // Counts them from now on; "" or why not.
    virtual std::string start_coverage() { return "no coverage in this runner"; }
    // Writes what was counted since start_coverage as LCOV data to `path` (written whole), the
    // records named `test_name`; "" or why not.
    virtual std::string write_coverage(const std::string& /*path*/,
                                       const std::string& /*test_name*/) {
        return "no coverage in this runner";
    }
};

}  // namespace bench
