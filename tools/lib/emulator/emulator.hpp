// The firmware image run instruction by instruction on a simulated board: Unicorn executes the code
// from flash and SRAM laid out as the linker placed them, and every access to the peripheral
// aperture or the system control space reaches the board's bus, so the image meets the very
// register models, chips and panel that the host build meets.
//
// Time: each executed instruction costs the cycles the Cortex-M4 spends on it (cycle_model.hpp), or
// with set_cycle_model(false) one processor cycle. The board clock advances before each
// instruction, so a register access happens at its instruction's instant and timed events of the
// models fire between instructions.
//
// Interrupts: before each instruction, an exception that the board's interrupt controller would
// deliver (a peripheral input, or SysTick) is entered through the image's vector table, unless
// PRIMASK or FAULTMASK (read from the processor) masks it or the processor is inside an IT block.
// The emulator pushes the frame, sets PC to the vector and LR to EXC_RETURN; the handler's branch
// to EXC_RETURN brings the context back.
//
// Faults stop the run and are reported, never hidden: see fault.hpp for the kinds.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/board/board.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/elf/symbol_table.hpp"
#include "tools/lib/emulator/busy_wait.hpp"
#include "tools/lib/emulator/cycle_model.hpp"
#include "tools/lib/emulator/fault.hpp"
#include "tools/lib/emulator/instruction_coverage.hpp"
#include "tools/lib/emulator/peripheral_routing.hpp"
#include "tools/lib/emulator/unicorn_cpu.hpp"

namespace emulator {

// Interrupted: a stop was requested from outside (sim/core/stop_request.hpp), seen before an
// instruction. DebugStop: a breakpoint, watchpoint, single step or the debugger's attention
// stopped the run (Emulator::debug_stop() says which); a later run resumes there.
enum class RunEnd { Deadline, Fault, Returned, Reached, Interrupted, DebugStop };

// What a watchpoint looks at.
enum class WatchKind { Write, Read, Access };

// Why a run ended with RunEnd::DebugStop.
struct DebugStop {
    enum class Kind { Breakpoint, Watchpoint, Step, Attention };
    Kind kind = Kind::Step;
    std::uint32_t pc = 0;                // the next instruction to execute
    WatchKind watch = WatchKind::Write;  // with Watchpoint: the access made
    std::uint32_t watch_address = 0;     // with Watchpoint: the watched address hit
};

// How a run ends at its deadline: at once, or, once the image has entered the function at
// `finish_at` (the start of a repaint, say), at its next entry after the deadline, at most
// `at_most_cycles` later, so that the panel holds a finished picture rather than one caught midway.
struct RunFinish {
    std::optional<std::uint32_t> finish_at;
    std::uint64_t at_most_cycles = 0;
};

class Emulator {
  public:
    // The firmware's stack: 512 bytes below the initial stack pointer; an image that names its
    // stack bounds (__stack_limit__) is held to those.
    static constexpr std::uint32_t kDefaultStackBytes = 512;

    // Loads the image's flash content into a fresh processor wired to `board` (which must outlive
    // the emulator). Returns nullptr with the reason in `error` when the content does not fit the
    // chip's memories or the engine cannot be set up.
    static std::unique_ptr<Emulator> create(sim::Board& board, const elf::ElfImage& image,
                                            std::string& error);
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // The processor's reset: SRAM painted, SP from word 0 of flash, PC from word 1.
    void reset();

    // Runs until the board clock reaches `deadline_cycle` (see RunFinish), a fault stops the image
    // or a stop is requested (sim/core/stop_request.hpp; the run then ends before the next
    // instruction, and a later run resumes there).
    RunEnd run_until(std::uint64_t deadline_cycle, const RunFinish& finish = {});
    // Goes on with a run that ended at its deadline, or starts one from a restored state, as
    // though it had never stopped there: a breakpoint at the next instruction stops it, and an
    // access a watchpoint saw just before the stop is still reported. For a debugger's periodic
    // states and the runs that replay them.
    RunEnd run_on_until(std::uint64_t deadline_cycle, const RunFinish& finish = {}) {
        entering_ = true;
        keep_watch_hit_ = true;
        return run_until(deadline_cycle, finish);
    }

    // Calls the function at `address` as code of the image would (the first four arguments in
    // R0..R3, the rest on the current stack from the 8-byte aligned stack pointer up; the stack
    // pointer as it was once the function returns) until it returns, the deadline passes or a fault
    // stops it. Calls after reset() without a run start on the initial stack.
    RunEnd call(std::uint32_t address, std::span<const std::uint32_t> arguments,
                std::uint64_t deadline_cycle);

    // Runs until the processor is about to execute the instruction at `address` (Reached; at once
    // when it is already there), the deadline passes or a fault stops the image. After reset(),
    // run_to(main) stops once the image's own start-up has prepared its variables, the point at
    // which a caller may enter the firmware's operations.
    RunEnd run_to(std::uint32_t address, std::uint64_t deadline_cycle);

    // A debugger's hold on the run (tools/lib/gdb_server). A breakpoint stops the run before its
    // instruction executes, except at the very instruction a run resumes from (so that continuing
    // from a breakpoint moves on); a watchpoint stops it before the instruction after the access,
    // as the chip's data watchpoints do; a single step after one instruction, or at the first
    // instruction of an exception handler entered instead. None stops inside an IT block, where
    // the engine cannot stop: a stop met there is made at the first instruction after the block
    // (a single step takes the whole block), so that a run held by a debugger executes and
    // charges what a run alone does. Breakpoints lie in flash; false
    // elsewhere, or for a watchpoint the engine cannot hook.
    bool add_breakpoint(std::uint32_t address);
    void remove_breakpoint(std::uint32_t address);
    bool add_watchpoint(std::uint32_t address, std::uint32_t length, WatchKind kind);
    void remove_watchpoint(std::uint32_t address, std::uint32_t length, WatchKind kind);
    void clear_debug_points();
    void set_single_step(bool step) { single_step_ = step; }
    // Asked every kAttentionInstructions instructions while the image runs; true stops the run
    // (DebugStop::Kind::Attention). An empty function: never asked.
    static constexpr std::uint32_t kAttentionInstructions = 1u << 16;
    void set_attention(std::function<bool()> attention) { attention_ = std::move(attention); }
    const DebugStop& debug_stop() const { return debug_stop_; }
    // A debugger that holds every run: where a run would end with DebugStop or Fault, `handler`
    // is called with that end instead. After a DebugStop, true lets the run go on from pc() and
    // false ends it as Interrupted; a fault ends the run whatever it answers. Empty: none.
    void set_debug_handler(std::function<bool(RunEnd)> handler) {
        debug_handler_ = std::move(handler);
    }
    // Where the next run resumes; a debugger may move it.
    std::uint32_t pc() const { return pc_; }
    // The last run was a call that returned (call()): the processor rests at the call's return
    // address, from which only another call goes on.
    bool rests_after_call() const;
    void set_pc(std::uint32_t pc) {
        pc_ = pc & ~1u;
        if (cycle_model_) {
            cycle_model_->discontinuity();
        }
    }

    // On (the default): each instruction costs the Cortex-M4's cycles for its class
    // (cycle_model.hpp). Off: every instruction costs one cycle. False, with the reason in `error`,
    // when the model cannot be set up; the clock then stays at one cycle per instruction.
    bool set_cycle_model(bool on, std::string& error);
    bool cycle_model() const { return cycle_model_ != nullptr; }

    // On (the default): a busy wait of a shape the emulator knows (busy_wait.hpp) is jumped over
    // to its end, or to the cycle before the board's next timed event or the run's stop point,
    // leaving the state that executing it leaves. Off: every pass executes.
    void set_fast_forward(bool on);
    bool fast_forward() const { return fast_forward_; }
    // Instructions of busy waits jumped over since construction (counted in instructions() too).
    std::uint64_t fast_forwarded_instructions() const { return fast_forwarded_; }

    // On: every instruction executed from now on is counted for coverage
    // (instruction_coverage.hpp), through an instruction hook of its own, so that a run without
    // coverage pays nothing for it. Turning it off keeps what was counted. False, with the reason
    // in `error`, when the hook cannot be installed.
    bool set_coverage(bool on, std::string& error);
    // What was counted; nullptr while coverage was never on.
    const InstructionCoverage* coverage() const { return coverage_.get(); }

    const std::optional<Fault>& fault() const { return fault_; }
    void write_fault_report(std::ostream& out) const;

    // Instructions executed since construction.
    std::uint64_t instructions() const { return instructions_; }
    // Bytes of the stack in use at its deepest since reset (read from the paint left in SRAM).
    std::uint32_t stack_high_water() const;
    std::uint32_t stack_top() const { return stack_top_; }
    std::uint32_t stack_limit() const { return stack_limit_; }

    const elf::SymbolTable& symbols() const { return symbols_; }
    // The symbol that holds `address`, else the memory or register region ("" when unmapped).
    std::string name_of(std::uint32_t address) const;

    UnicornCpu& cpu() { return *cpu_; }

    // The processor's state as data (emulator_state.cpp): the core and floating-point registers,
    // SRAM, where the next run resumes, the exceptions being handled, the counts and the cycle
    // model's view of the instructions before. Taken between runs, as a run leaves it. Not part
    // of it: the debugger's points, the run's deadline, and what the emulator learnt of the code
    // (the per-halfword marks, the busy waits found), which the same image gives again.
    std::vector<std::uint8_t> save_state();
    // Puts such a state back; false, with nothing changed, when the bytes are not one, or one that
    // stopped at a fault.
    bool load_state(std::span<const std::uint8_t> state);

  private:
    struct ProcessorState;
    enum class Stop {
        None,
        Deadline,
        Interrupt,
        ExceptionReturn,
        CallReturned,
        Reached,
        StopRequested,
        Debug
    };
    struct ActiveException {
        unsigned position;  // the vector position: SysTick, or an interrupt controller input + 16
    };

    Emulator(sim::Board& board, std::unique_ptr<UnicornCpu> cpu, const elf::ElfImage& image);
    bool load(const elf::ElfImage& image, std::string& error);
    void mark_fault_handlers();
    bool install_hooks();
    RunEnd run();
    RunEnd fault_end();

    static void on_code(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* self);
    static void on_code_with_cycles(uc_engine* uc, std::uint64_t address, std::uint32_t size,
                                    void* self);
    using CodeHook = void (*)(uc_engine*, std::uint64_t, std::uint32_t, void*);
    // `Hook`, with the instruction counted for coverage when it executes.
    template <CodeHook Hook>
    static void on_code_counted(uc_engine* uc, std::uint64_t address, std::uint32_t size,
                                void* self);
    // Puts the instruction hook for the cycle model's and coverage's state in place.
    bool replace_code_hook(bool cycles, bool counted, std::string& error);
    void count_skipped_passes(std::uint32_t head, std::uint64_t skipped_instructions);
    static void on_processor_exception(uc_engine* uc, std::uint32_t number, void* self);
    static bool on_invalid_memory(uc_engine* uc, uc_mem_type type, std::uint64_t address, int size,
                                  std::int64_t value, void* self);
    static void on_watched_access(uc_engine* uc, uc_mem_type type, std::uint64_t address, int size,
                                  std::int64_t value, void* self);
    bool stops_for_debugger(std::uint32_t address);
    // Whether the instruction at `address` lies in the IT block of an instruction just executed.
    bool inside_it_block(std::uint32_t address) const;
    bool debugger_holds() const {
        return single_step_ || attention_ || watch_hit_ || !breakpoints_.empty();
    }
    void debug_halt(DebugStop stop);
    static void on_write_below_stack(uc_engine* uc, uc_mem_type type, std::uint64_t address,
                                     int size, std::int64_t value, void* self);
    // The full look before an instruction: stop request, deadline, debugger, marks, interrupts.
    // on_code takes it only when the quick compares there say one of them needs it.
    void instruction(std::uint32_t address, std::uint32_t cycles);
    // Counts the instruction at `address` as executing now and moves the clock past it (`cycles`).
    void execute(std::uint32_t address, std::uint32_t cycles);
    // Sets quiet_until_ from the deadline and the board's next timed event.
    void refresh_quiet_until();
    // True when the interrupt controller has nothing to deliver whatever the processor's mask (the
    // question is then settled until the next register access, timed event or exception return).
    bool settle_without_interrupt();
    bool debugger_watches() const { return single_step_ || watch_hit_ || attention_; }
    bool past_stop_point() const;
    bool stops_at_mark(std::uint32_t address);
    void classify_wait(std::uint32_t address);
    bool skip_wait(std::uint32_t head);
    std::uint64_t stop_bound() const;
    void record_fault_handler(std::uint32_t address);
    void set_finish(const RunFinish& finish);
    bool interrupt_may_enter();
    void halt(Stop stop, std::uint32_t pc);

    void enter_interrupt();
    void return_from_exception();
    void record(FaultKind kind, std::string detail, std::uint32_t pc,
                std::optional<std::uint32_t> address = std::nullopt,
                std::optional<std::uint32_t> from = std::nullopt);
    void record_engine_error(uc_err status);

    sim::Board& board_;
    std::unique_ptr<UnicornCpu> cpu_;
    PeripheralRouting routing_;
    elf::SymbolTable symbols_;
    std::unique_ptr<CycleModel> cycle_model_;  // none: one cycle per instruction
    uc_hook code_hook_ = 0;                    // on_code, or on_code_with_cycles with the model
    std::unique_ptr<InstructionCoverage> coverage_;  // counting while coverage_on_
    bool coverage_on_ = false;

    // Per halfword of flash: what the instruction hook must look at before running it.
    enum Mark : std::uint8_t {
        kOutsideCode = 1,
        kFaultHandler = 2,
        kFinishPoint = 4,
        kRunToPoint = 8,
        kBreakpoint = 16,
        kUnclassified = 32,  // not yet looked at for a busy wait
        kWaitHead = 64       // the head of a busy wait, looked at while fast-forward is on
    };
    static constexpr std::uint8_t kStopMarks =
        kOutsideCode | kFaultHandler | kFinishPoint | kRunToPoint | kBreakpoint;
    std::vector<std::uint8_t> marks_;
    std::unordered_map<std::uint32_t, BusyWait> waits_;  // by head address
    bool fast_forward_ = true;
    std::uint64_t fast_forwarded_ = 0;
    std::vector<elf::Segment> ram_segments_;  // content the image gives SRAM, loaded at each reset
    std::uint32_t stack_top_ = 0;
    std::uint32_t stack_limit_ = 0;

    std::uint64_t deadline_ = 0;
    // Before this cycle neither the deadline nor a timed event needs instruction()'s look: the
    // lesser of the deadline and the cycle before the next event, refreshed after anything that may
    // schedule one.
    std::uint64_t quiet_until_ = 0;
    RunFinish finish_;
    bool finish_entered_ = false;          // the image has entered finish_at since reset
    std::optional<std::uint32_t> run_to_;  // where run_to stops, while it runs
    std::uint64_t instructions_ = 0;
    std::uint32_t pc_ = 0;          // where the next run resumes
    std::uint32_t current_pc_ = 0;  // the instruction executing now (or last)
    Stop stop_ = Stop::None;
    std::uint32_t stop_pc_ = 0;
    std::uint32_t exc_return_ = 0;
    bool interrupts_changed_ = true;  // the interrupt controller must be asked before the next
                                      // instruction (see instruction())
    std::vector<ActiveException> active_;
    bool call_active_ = false;
    struct InvalidAccess {
        uc_mem_type type;
        std::uint32_t address;
    };
    std::optional<InvalidAccess> invalid_;
    std::optional<Fault> fault_;

    // The debugger's points and state (see add_breakpoint).
    struct Watchpoint {
        std::uint32_t address;
        std::uint32_t length;
        WatchKind kind;
        uc_hook hook;
    };
    std::map<std::uint32_t, unsigned> breakpoints_;  // address -> how many were set there
    std::vector<Watchpoint> watchpoints_;
    std::optional<DebugStop> watch_hit_;  // an access seen, reported before the next instruction
    std::optional<DebugStop> deferred_stop_;  // met inside an IT block, made after it
    bool single_step_ = false;
    bool stepped_ = false;   // the current run executed an instruction or entered a handler
    bool resuming_ = false;  // no instruction executed yet since the run resumed at resume_pc_
    std::uint32_t resume_pc_ = 0;
    bool entering_ = false;        // the next run enters a function (call) rather than resuming
    bool keep_watch_hit_ = false;  // the next run goes on from a stop (run_on_until)
    std::function<bool()> attention_;
    std::function<bool(RunEnd)> debug_handler_;
    std::uint32_t until_attention_ = kAttentionInstructions;
    DebugStop debug_stop_;
};

}  // namespace emulator
