#include "tools/opterm-sim/bench_host_processor.hpp"

#include <ucontext.h>

// AddressSanitizer is on: gcc says so with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define OPTERM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OPTERM_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(OPTERM_ADDRESS_SANITIZER)
#include <sanitizer/common_interface_defs.h>
#endif

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "firmware/app/seconds_display.hpp"
#include "firmware/board/peripheral_state.hpp"
#include "firmware/board/system_clock.hpp"
#include "firmware/rtc/clock_chip.hpp"
#include "firmware/startup/startup.hpp"
#include "sim/board/runner.hpp"
#include "sim/core/bus.hpp"
#include "sim/core/stop_request.hpp"
#include "tools/lib/bench/bench_error.hpp"
#include "tools/lib/board_state/processor_state.hpp"
#include "tools/lib/call_monitor/call_session.hpp"
#include "tools/opterm-sim/host_state.hpp"
#include "tools/opterm-sim/operation_thunks.hpp"

namespace opterm_sim {

namespace host_bench {

// AddressSanitizer's notes of a switch of stacks; nothing without it.
namespace stack_switch {
#if defined(OPTERM_ADDRESS_SANITIZER)
inline void start(void** fake_stack, const void* bottom, std::size_t size) {
    __sanitizer_start_switch_fiber(fake_stack, bottom, size);
}
inline void finish(void* fake_stack, const void** old_bottom, std::size_t* old_size) {
    __sanitizer_finish_switch_fiber(fake_stack, old_bottom, old_size);
}
#else
inline void start(void**, const void*, std::size_t) {}
inline void finish(void*, const void**, std::size_t*) {}
#endif
}  // namespace stack_switch

// The firmware's variables a test may read by name: those the firmware shares between its parts.
struct NamedVariable {
    std::string_view name;
    const volatile void* address;  // cppcheck-suppress unusedStructMember ; read in variable()
    std::size_t size;              // cppcheck-suppress unusedStructMember
};
const NamedVariable kVariables[] = {
    {"rtc_sec", &rtc_sec, sizeof rtc_sec},
    {"ui32SysClkFreq", &ui32SysClkFreq, sizeof ui32SysClkFreq},
    {"rx_data", &rx_data, sizeof rx_data},
    {"temp_var", &temp_var, sizeof temp_var},
    {"temp_var_timer1", &temp_var_timer1, sizeof temp_var_timer1},
    {"temp_char", &temp_char, sizeof temp_char},
};

bool g_open = false;  // a host-built board is open

// The step a call runs (the runner takes a plain function as entry).
const operation_table::FirmwareOperation* g_operation = nullptr;
std::span<const std::uint32_t> g_arguments;
std::uint32_t g_result = 0;

void call_entry() {
    operation_table::OperationArguments words{};
    std::copy(g_arguments.begin(), g_arguments.end(), words.begin());
    g_result = call_firmware_operation(*g_operation, words);
}

void reset_entry() {
    zero_firmware_ram();
    mcu_clock_init();
}

std::string run_end_text(sim::RunEnd end, const sim::Board& board) {
    switch (end) {
        case sim::RunEnd::Parked:
            return "the firmware parked the processor in a fault handler";
        case sim::RunEnd::Fault:
            return std::string(sim::bus_fault_title(board.bus_fault->kind));
        case sim::RunEnd::Interrupted:
            return "interrupted";
        case sim::RunEnd::Returned:
            return "the firmware's main returned";
        case sim::RunEnd::Deadline:
            break;
    }
    return call_monitor::not_returned_text();
}

// The firmware's own run (from its reset entry, never ending by itself) goes on a stack of its
// own, so that it can be held at any instant and resumed: a clock event at the instant asked for
// switches back to the caller from inside the firmware's step, and the next run switches into it
// again, where it was. The run's frames stay whole while it is held; the runner sees one run
// throughout. Closing the board asks that run to stop at its next step, so that it ends as any run
// ends and leaves the runner as it found it.
class HostBenchProcessor final : public bench::BenchProcessor {
  public:
    HostBenchProcessor() {
        if (g_open) {
            bench::fail(bench::ErrorKind::BoardInUse,
                        "a host-built board is already open in this process (the firmware's "
                        "variables are the process's own): close it first, or use another process");
        }
        g_open = true;
    }

    ~HostBenchProcessor() override {
        if (state_ == State::Held) {
            sim::request_stop();
            resume();
            sim::clear_stop_request();
        }
        g_open = false;
    }

    std::string_view runner() const override { return "sim"; }

    std::string attach(sim::Board& board) override {
        board_ = &board;
        sim::set_vector_table(g_pfnVectors.handlers.data(), g_pfnVectors.handlers.size());
        return "";
    }

    std::string run_until(std::uint64_t cycle) override {
        if (state_ == State::Ended) {
            return ended_;
        }
        const std::uint64_t hold = ++hold_;
        board_->clock.schedule_at(cycle, [this, hold] {
            if (inside_ && hold == hold_) {
                inside_ = false;
                to_caller();
            }
        });
        if (state_ == State::Fresh) {
            stack_.resize(kStackBytes);
            getcontext(&firmware_);
            firmware_.uc_stack.ss_sp = stack_.data();
            firmware_.uc_stack.ss_size = stack_.size();
            firmware_.uc_link = nullptr;
            makecontext(&firmware_, &HostBenchProcessor::firmware_run, 0);
            current_ = this;
        }
        state_ = State::Held;
        resume();
        return state_ == State::Ended ? ended_ : "";
    }

    std::string call(const operation_table::FirmwareOperation& operation,
                     std::span<const std::uint32_t> arguments, std::uint32_t& result) override {
        if (state_ == State::Fresh && !variables_.reset_done()) {
            variables_.set_reset_done(true);
            if (const std::string failed = run_step(reset_entry); !failed.empty()) {
                return "mcu_clock_init() at reset: " + failed;
            }
        }
        g_operation = &operation;
        g_arguments = arguments;
        const std::string failed = run_step(call_entry);
        g_operation = nullptr;
        result = g_result;
        return failed;
    }

    std::optional<std::vector<std::uint8_t>> variable(std::string_view name) const override {
        const auto* v = std::find_if(std::begin(kVariables), std::end(kVariables),
                                     [name](const NamedVariable& n) { return n.name == name; });
        if (v == std::end(kVariables)) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> bytes(v->size);
        std::memcpy(bytes.data(), const_cast<const void*>(v->address), v->size);
        return bytes;
    }

    // Between two of its steps the firmware's state is its variables; in the middle of one it is
    // also the host's stack, which no state holds.
    StateRefusal save_state(const std::string& path) override {
        if (const std::string why = mid_step(); !why.empty()) {
            return {bench::ErrorKind::NotInThisRunner, "the state cannot be saved now: " + why};
        }
        if (const std::string why = board_state::save_state(path, variables_, *board_);
            !why.empty()) {
            return {bench::ErrorKind::File, "cannot save the state: " + why};
        }
        return {};
    }

    StateRefusal load_state(const std::string& path) override {
        if (state_ == State::Held) {
            return {bench::ErrorKind::NotInThisRunner,
                    "the state cannot be loaded now: " + mid_step()};
        }
        board_state::Refusal refusal = board_state::Refusal::Unreadable;
        if (const std::string why = board_state::load_state(path, variables_, *board_, refusal);
            !why.empty()) {
            return {bench::ErrorKind::File, "cannot load the state: " + why};
        }
        // A run that ended before is over; the next run starts from the reset entry.
        state_ = State::Fresh;
        ended_.clear();
        stopped_in_step_ = false;
        return {};
    }

    std::vector<std::string_view> variable_names() const override {
        std::vector<std::string_view> names(std::size(kVariables));
        std::transform(std::begin(kVariables), std::end(kVariables), names.begin(),
                       [](const NamedVariable& v) { return v.name; });
        return names;
    }

  private:
    enum class State { Fresh, Held, Ended };
    // The firmware's stack: its own frames are small; the models' code under them is host code.
    static constexpr std::size_t kStackBytes = 1 << 20;

    static void firmware_run() {
        HostBenchProcessor& self = *current_;
        self.arrived_on_firmware_stack(nullptr);
        const sim::RunEnd end = sim::run_until(*self.board_, UINT64_MAX, ResetISR);
        self.ended_ = run_end_text(end, *self.board_);
        self.state_ = State::Ended;
        self.inside_ = false;
        self.to_caller(true);
    }

    // The switches between the caller's stack and the firmware's. AddressSanitizer is told of
    // each, so that it knows which stack is in use (its fake stacks, a longjmp on either).
    void resume() {
        inside_ = true;
        void* fake_stack = nullptr;
        stack_switch::start(&fake_stack, stack_.data(), stack_.size());
        swapcontext(&caller_, &firmware_);
        stack_switch::finish(fake_stack, nullptr, nullptr);
    }
    void to_caller(bool for_good = false) {
        stack_switch::start(for_good ? nullptr : &firmware_fake_stack_, caller_stack_,
                            caller_stack_size_);
        swapcontext(&firmware_, &caller_);
        arrived_on_firmware_stack(firmware_fake_stack_);
    }
    void arrived_on_firmware_stack(void* fake_stack) {
        stack_switch::finish(fake_stack, &caller_stack_, &caller_stack_size_);
    }

    // Runs `entry` on the board to its end, for at most the call monitor's time; "" or why not.
    std::string run_step(void (*entry)()) {
        const std::uint64_t deadline =
            board_->clock.now() +
            sim::Clock::cycles_from_seconds(call_monitor::kCallDeadlineSeconds);
        const sim::RunEnd end = sim::run_until(*board_, deadline, entry);
        stopped_in_step_ = end != sim::RunEnd::Returned;
        return end == sim::RunEnd::Returned ? "" : run_end_text(end, *board_);
    }

    // "" between two steps of the firmware, else why it is in the middle of one.
    std::string mid_step() const {
        if (state_ == State::Held) {
            return "the host-built firmware is held in the middle of its own run (a run or "
                   "run_until): its state is then also the host's stack, which a state does not "
                   "hold; a state is saved and loaded between calls, before the board's first run";
        }
        if (state_ == State::Ended || stopped_in_step_) {
            return "the host-built firmware stopped in the middle of a step (" +
                   (ended_.empty() ? std::string("a call that did not return") : ended_) +
                   "): its variables are those of a step half done";
        }
        return "";
    }

    static inline HostBenchProcessor* current_ = nullptr;
    sim::Board* board_ = nullptr;
    State state_ = State::Fresh;
    bool inside_ = false;           // the firmware's run is executing (not held)
    bool stopped_in_step_ = false;  // the last call's step did not return
    HostFirmwareState variables_{false};
    std::uint64_t hold_ = 0;  // which hold a clock event belongs to
    std::string ended_;
    std::vector<char> stack_;
    const void* caller_stack_ = nullptr;  // the caller's stack, as the sanitizer reports it
    std::size_t caller_stack_size_ = 0;
    void* firmware_fake_stack_ = nullptr;
    ucontext_t caller_{};
    ucontext_t firmware_{};
};

}  // namespace host_bench

std::unique_ptr<bench::BenchProcessor> make_bench_host_processor() {
    return std::make_unique<host_bench::HostBenchProcessor>();
}

}  // namespace opterm_sim
