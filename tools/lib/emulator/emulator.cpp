#include "tools/lib/emulator/emulator.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <ostream>
#include <utility>

#include "sim/core/stop_request.hpp"
#include "tools/lib/emulator/exception_frame.hpp"
#include "tools/lib/emulator/memory_map.hpp"
#include "tools/lib/emulator/word_text.hpp"

namespace emulator {

namespace {

// The processor stacks eight registers and fetches the vector before a handler's first instruction,
// and unstacks them after its last (Cortex-M4 figures, zero wait states).
constexpr std::uint64_t kEntryCycles = 12;
constexpr std::uint64_t kReturnCycles = 10;

// A call's return address: the processor cannot execute there (system region, execute-never), so
// the return ends in a prefetch abort that the emulator recognises.
constexpr std::uint32_t kCallReturn = 0xF0000000;

constexpr std::uint32_t kVectorTableOffset = 0xD08;  // VTOR in the system control space
constexpr unsigned kFirstFaultVector = 2;            // NMI
constexpr unsigned kLastFaultVector = 6;             // usage fault
constexpr const char* kFaultVectorNames[] = {"NMI", "hard fault", "memory management fault",
                                             "bus fault", "usage fault"};

// Engine exception numbers (the processor's own exceptions, raised by an instruction).
constexpr std::uint32_t kExceptionUndefined = 1;
constexpr std::uint32_t kExceptionSupervisorCall = 2;
constexpr std::uint32_t kExceptionPrefetchAbort = 3;
constexpr std::uint32_t kExceptionDataAbort = 4;
constexpr std::uint32_t kExceptionBreakpoint = 7;
constexpr std::uint32_t kExceptionNoCoprocessor = 17;
constexpr std::uint32_t kExceptionInvalidState = 18;
constexpr std::uint32_t kExceptionUnaligned = 22;

// xPSR bits that hold the IT state: an interrupt waits for the end of an IT block.
constexpr std::uint32_t kXpsrItBits = 0x0600FC00;

// The largest stretch below the stack pointer that one instruction stores to (sixteen registers).
constexpr std::uint32_t kLargestPush = 64;

// An exception the interrupt controller delivers, by its vector position, as a report names it.
std::string exception_name(unsigned position) {
    if (position == sim::Nvic::kSysTickPosition) {
        return "the SysTick exception (vector " + std::to_string(position) + ")";
    }
    return "interrupt input " + std::to_string(position - sim::Nvic::kFirstPeripheralPosition) +
           " (vector " + std::to_string(position) + ")";
}

}  // namespace

std::unique_ptr<Emulator> Emulator::create(sim::Board& board, const elf::ElfImage& image,
                                           std::string& error) {
    auto engine = UnicornCpu::open(error);
    if (!engine) {
        return nullptr;
    }
    std::unique_ptr<Emulator> emulator(new Emulator(board, std::move(engine), image));
    if (!emulator->cpu_->map(memory::kFlashBase, memory::kFlashSize, UC_PROT_READ | UC_PROT_EXEC) ||
        !emulator->cpu_->map(memory::kSramBase, memory::kSramSize, UC_PROT_READ | UC_PROT_WRITE) ||
        !emulator->routing_.map_regions()) {
        error = "unicorn: cannot lay out the chip's memories";
        return nullptr;
    }
    if (!emulator->load(image, error)) {
        return nullptr;
    }
    emulator->stack_top_ = emulator->cpu_->read_word(memory::kFlashBase).value_or(0);
    emulator->stack_limit_ = emulator->stack_top_ - kDefaultStackBytes;
    if (const auto limit = emulator->symbols_.address_of("__stack_limit__")) {
        emulator->stack_limit_ = *limit;
    }
    emulator->mark_fault_handlers();
    if (!emulator->install_hooks()) {
        error = "unicorn: cannot install the emulator's hooks";
        return nullptr;
    }
    // The chip's time is the reference: every emulator starts with the cycle model on.
    if (!emulator->set_cycle_model(true, error)) {
        return nullptr;
    }
    return emulator;
}

Emulator::Emulator(sim::Board& board, std::unique_ptr<UnicornCpu> cpu, const elf::ElfImage& image)
    : board_(board), cpu_(std::move(cpu)), routing_(*cpu_, board.bus), symbols_(image.symbols) {}

bool Emulator::load(const elf::ElfImage& image, std::string& error) {
    cpu_->write(memory::kFlashBase,
                std::vector<std::uint8_t>(memory::kFlashSize, memory::kErasedFlashByte));
    marks_.assign(memory::kFlashSize / 2, kOutsideCode);
    for (const elf::Segment& segment : image.segments) {
        const std::uint32_t last =
            segment.address + static_cast<std::uint32_t>(segment.bytes.size()) - 1;
        if (memory::in_flash(segment.address) && memory::in_flash(last)) {
            cpu_->write(segment.address, segment.bytes);
            for (std::uint32_t a = segment.address & ~1u; a <= last; a += 2) {
                marks_[a / 2] = kUnclassified;
            }
        } else if (memory::in_sram(segment.address) && memory::in_sram(last)) {
            ram_segments_.push_back(segment);  // loaded at each reset, as a debugger would
        } else {
            error = "the image has content at " + hex_word(segment.address) +
                    ", outside the chip's flash and SRAM";
            return false;
        }
    }
    return true;
}

void Emulator::mark_fault_handlers() {
    for (unsigned position = kFirstFaultVector; position <= kLastFaultVector; ++position) {
        const std::uint32_t entry = cpu_->read_word(memory::kFlashBase + 4 * position).value_or(0);
        if ((entry & 1u) != 0 && memory::in_flash(entry)) {
            marks_[entry / 2] |= kFaultHandler;
        }
    }
}

bool Emulator::install_hooks() {
    uc_engine* uc = cpu_->engine();
    uc_hook hook = 0;
    bool ok = uc_hook_add(uc, &code_hook_, UC_HOOK_CODE, reinterpret_cast<void*>(&on_code), this, 1,
                          0) == UC_ERR_OK;
    ok =
        ok && uc_hook_add(uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&on_processor_exception),
                          this, 1, 0) == UC_ERR_OK;
    ok = ok && uc_hook_add(uc, &hook, UC_HOOK_MEM_INVALID,
                           reinterpret_cast<void*>(&on_invalid_memory), this, 1, 0) == UC_ERR_OK;
    if (stack_limit_ > memory::kSramBase && memory::in_sram(stack_limit_ - 1)) {
        ok = ok && uc_hook_add(uc, &hook, UC_HOOK_MEM_WRITE,
                               reinterpret_cast<void*>(&on_write_below_stack), this,
                               memory::kSramBase, stack_limit_ - 1) == UC_ERR_OK;
    }
    return ok;
}

void Emulator::reset() {
    std::vector<std::uint8_t> paint(memory::kSramSize);
    for (std::size_t i = 0; i < paint.size(); ++i) {
        paint[i] = static_cast<std::uint8_t>(memory::kSramPaint >> (8 * (i % 4)));
    }
    cpu_->write(memory::kSramBase, paint);
    for (const elf::Segment& segment : ram_segments_) {
        cpu_->write(segment.address, segment.bytes);
    }
    if (board_.nvic.handler_running()) {
        board_.nvic.leave();
    }
    active_.clear();
    fault_.reset();
    call_active_ = false;
    finish_entered_ = false;
    if (cycle_model_) {
        cycle_model_->discontinuity();
    }

    cpu_->set_reg(UC_ARM_REG_CONTROL, 0);
    cpu_->set_reg(UC_ARM_REG_PRIMASK, 0);
    cpu_->set_reg(UC_ARM_REG_FAULTMASK, 0);
    cpu_->set_reg(UC_ARM_REG_SP, stack_top_ & ~3u);
    cpu_->set_reg(UC_ARM_REG_LR, 0xFFFFFFFF);
    const std::uint32_t entry = cpu_->read_word(memory::kFlashBase + 4).value_or(0);
    pc_ = entry & ~1u;
    current_pc_ = pc_;
    if ((entry & 1u) == 0) {
        record(
            FaultKind::BadVector,
            "the reset vector " + hex_word(entry) + " lacks the Thumb bit: the processor locks up",
            pc_);
    }
}

RunEnd Emulator::call(std::uint32_t address, std::span<const std::uint32_t> arguments,
                      std::uint64_t deadline_cycle) {
    if (fault_) {
        return RunEnd::Fault;
    }
    static constexpr int kArgumentRegisters[] = {UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2,
                                                 UC_ARM_REG_R3};
    const std::size_t in_registers = std::min(arguments.size(), std::size(kArgumentRegisters));
    for (std::size_t i = 0; i < in_registers; ++i) {
        cpu_->set_reg(kArgumentRegisters[i], arguments[i]);
    }
    // The rest go on the stack, the fifth at the stack pointer, which is 8-byte aligned at a call.
    const std::uint32_t caller_sp = cpu_->reg(UC_ARM_REG_SP);
    const auto on_stack = arguments.subspan(in_registers);
    const std::uint32_t call_sp =
        (caller_sp - 4 * static_cast<std::uint32_t>(on_stack.size())) & ~7u;
    if (call_sp < stack_limit_) {
        record(FaultKind::StackOverflow,
               "the call's stacked arguments need the stack down to " + hex_word(call_sp) +
                   ", below its lowest address " + hex_word(stack_limit_),
               pc_, call_sp);
        return RunEnd::Fault;
    }
    std::vector<std::uint8_t> stacked;
    for (const std::uint32_t word : on_stack) {
        for (unsigned byte = 0; byte < 4; ++byte) {
            stacked.push_back(static_cast<std::uint8_t>(word >> (8 * byte)));
        }
    }
    cpu_->write(call_sp, stacked);
    cpu_->set_reg(UC_ARM_REG_SP, call_sp);
    cpu_->set_reg(UC_ARM_REG_LR, kCallReturn | 1u);
    pc_ = address & ~1u;
    if (cycle_model_) {
        cycle_model_->discontinuity();
    }
    call_active_ = true;
    entering_ = true;  // a breakpoint at the function's first instruction stops the call there
    const RunEnd end = run_until(deadline_cycle);
    if (end != RunEnd::Deadline && end != RunEnd::Interrupted) {
        call_active_ = false;
    }
    if (end == RunEnd::Returned) {
        cpu_->set_reg(UC_ARM_REG_SP, caller_sp);  // the caller takes its stacked arguments back
    }
    return end;
}

RunEnd Emulator::run_to(std::uint32_t address, std::uint64_t deadline_cycle) {
    if (fault_) {
        return RunEnd::Fault;
    }
    address &= ~1u;
    if (pc_ == address) {
        return RunEnd::Reached;
    }
    const std::uint32_t half = address / 2;
    if (half >= marks_.size()) {
        record(FaultKind::JumpOutsideFlash,
               "run_to " + hex_word(address) + ": the image has no code there", pc_, address);
        return RunEnd::Fault;
    }
    run_to_ = address;
    marks_[half] |= kRunToPoint;
    const RunEnd end = run_until(deadline_cycle);
    marks_[half] &= static_cast<std::uint8_t>(~kRunToPoint);
    run_to_.reset();
    return end;
}

void Emulator::set_finish(const RunFinish& finish) {
    if (finish_.finish_at && *finish_.finish_at / 2 < marks_.size()) {
        marks_[*finish_.finish_at / 2] &= static_cast<std::uint8_t>(~kFinishPoint);
    }
    if (finish.finish_at != finish_.finish_at) {
        finish_entered_ = false;
    }
    finish_ = finish;
    if (finish_.finish_at && *finish_.finish_at / 2 < marks_.size()) {
        marks_[*finish_.finish_at / 2] |= kFinishPoint;
    }
}

RunEnd Emulator::run_until(std::uint64_t deadline_cycle, const RunFinish& finish) {
    deadline_ = deadline_cycle;
    set_finish(finish);
    stepped_ = false;
    resuming_ = !entering_;
    entering_ = false;
    resume_pc_ = pc_;
    if (!keep_watch_hit_) {
        watch_hit_.reset();
        deferred_stop_.reset();
    }
    keep_watch_hit_ = false;
    interrupts_changed_ = true;  // the debugger or the caller may have touched the board
    for (;;) {
        if (fault_) {
            return fault_end();
        }
        if (sim::stop_requested()) {
            return RunEnd::Interrupted;
        }
        if (past_stop_point()) {
            return RunEnd::Deadline;
        }
        stop_ = Stop::None;
        invalid_.reset();
        refresh_quiet_until();  // the deadline, an exception's cycles or the caller moved things
        const uc_err status = cpu_->run_from(pc_);
        if (const auto bad = routing_.take_bad_access()) {
            const char* verb = bad->write ? "write of " : "read of ";
            record(bad->kind, verb + hex_word(bad->address), current_pc_, bad->address);
        }
        if (fault_) {
            return fault_end();
        }
        switch (stop_) {
            case Stop::Deadline:
                pc_ = stop_pc_;
                return RunEnd::Deadline;
            case Stop::StopRequested:
                pc_ = stop_pc_;
                return RunEnd::Interrupted;
            case Stop::Interrupt:
                pc_ = stop_pc_;
                enter_interrupt();
                interrupts_changed_ = true;
                stepped_ = true;  // a single step ends at the handler's first instruction
                continue;
            case Stop::Debug:
                pc_ = stop_pc_;
                if (!debug_handler_) {
                    return RunEnd::DebugStop;
                }
                if (!debug_handler_(RunEnd::DebugStop)) {
                    return RunEnd::Interrupted;
                }
                // The debugger resumes the run where it stopped, as a new run would.
                stepped_ = false;
                resuming_ = true;
                resume_pc_ = pc_;
                watch_hit_.reset();
                deferred_stop_.reset();
                interrupts_changed_ = true;
                continue;
            case Stop::ExceptionReturn:
                return_from_exception();
                interrupts_changed_ = true;
                continue;
            case Stop::CallReturned:
                call_active_ = false;
                pc_ = kCallReturn;
                return RunEnd::Returned;
            case Stop::Reached:
                pc_ = stop_pc_;
                return RunEnd::Reached;
            case Stop::None:
                break;
        }
        if (status != UC_ERR_OK) {
            record_engine_error(status);
            return fault_end();
        }
        pc_ = cpu_->reg(UC_ARM_REG_PC);
    }
}

RunEnd Emulator::fault_end() {
    if (debug_handler_) {
        debug_handler_(RunEnd::Fault);
    }
    return RunEnd::Fault;
}

void Emulator::on_code(uc_engine* /*uc*/, std::uint64_t address, std::uint32_t /*size*/,
                       void* self) {
    auto& e = *static_cast<Emulator*>(self);
    // cppcheck-suppress shadowFunction ; the program counter's usual name; pc() unused here
    const auto pc = static_cast<std::uint32_t>(address);
    // Most instructions need none of instruction()'s looks: the register access of the one before
    // is settled here, and the rest is one compare each with the run's state.
    if (e.routing_.take_touched()) {
        e.interrupts_changed_ = true;
        e.refresh_quiet_until();  // the access may have scheduled an event
    }
    const std::uint32_t half = pc / 2;
    if (sim::stop_requested() || e.board_.clock.now() >= e.quiet_until_ || e.debugger_watches() ||
        half >= e.marks_.size() || e.marks_[half] != 0 ||
        (e.interrupts_changed_ && !e.settle_without_interrupt())) {
        e.instruction(pc, 1);
        return;
    }
    e.execute(pc, 1);  // no event falls due on the way: now + 1 < next_due
}

// on_code with the cycle model: the same looks, the instruction's cycles in place of 1. A hook of
// its own, installed while the model is on, so that the plain hook stays as lean as it was.
void Emulator::on_code_with_cycles(uc_engine* /*uc*/, std::uint64_t address, std::uint32_t /*size*/,
                                   void* self) {
    auto& e = *static_cast<Emulator*>(self);
    const auto here = static_cast<std::uint32_t>(address);
    if (e.routing_.take_touched()) {
        e.interrupts_changed_ = true;
        e.refresh_quiet_until();
        e.cycle_model_->register_accessed(e.routing_.last_address());
    }
    const std::uint32_t cycles = e.cycle_model_->cost(here);
    const std::uint32_t half = here / 2;
    if (sim::stop_requested() || e.board_.clock.now() + cycles > e.quiet_until_ ||
        e.debugger_watches() || half >= e.marks_.size() || e.marks_[half] != 0 ||
        (e.interrupts_changed_ && !e.settle_without_interrupt())) {
        e.instruction(here, cycles);
        return;
    }
    e.cycle_model_->executed(here);
    e.execute(here, cycles);  // no event falls due on the way: now + cycles < next_due
}

bool Emulator::rests_after_call() const {
    return pc_ == kCallReturn;
}

void Emulator::refresh_quiet_until() {
    const std::uint64_t due = board_.clock.next_due();
    quiet_until_ = std::min(deadline_, due > 0 ? due - 1 : 0);
}

bool Emulator::settle_without_interrupt() {
    sim::Nvic& nvic = board_.nvic;
    if (nvic.handler_running()) {
        interrupts_changed_ = false;  // asked again at the handler's return
        return true;
    }
    if (!nvic.any_enabled_pending()) {
        // Asked again after the next register access or timed event.
        interrupts_changed_ = false;
        nvic.set_masked(false);
        return true;
    }
    return false;
}

void Emulator::execute(std::uint32_t address, std::uint32_t cycles) {
    current_pc_ = address;
    ++instructions_;
    resuming_ = false;
    stepped_ = true;
    board_.clock.advance(cycles);
}

bool Emulator::set_cycle_model(bool on, std::string& error) {
    if (on == (cycle_model_ != nullptr)) {
        return true;
    }
    std::unique_ptr<CycleModel> model;
    if (on) {
        model = CycleModel::create(*cpu_, error);
        if (!model) {
            return false;
        }
    }
    if (!replace_code_hook(on, coverage_on_, error)) {
        return false;
    }
    cycle_model_ = std::move(model);
    return true;
}

bool Emulator::replace_code_hook(bool cycles, bool counted, std::string& error) {
    CodeHook callback = cycles ? &on_code_with_cycles : &on_code;
    if (counted) {
        callback = cycles ? &on_code_counted<&on_code_with_cycles> : &on_code_counted<&on_code>;
    }
    uc_engine* uc = cpu_->engine();
    uc_hook hook = 0;
    if (uc_hook_add(uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(callback), this, 1, 0) !=
        UC_ERR_OK) {
        error = "unicorn: cannot install the instruction hook";
        return false;
    }
    uc_hook_del(uc, code_hook_);
    code_hook_ = hook;
    return true;
}

bool Emulator::set_coverage(bool on, std::string& error) {
    if (on == coverage_on_) {
        return true;
    }
    if (!replace_code_hook(cycle_model_ != nullptr, on, error)) {
        return false;
    }
    if (on && !coverage_) {
        coverage_ = std::make_unique<InstructionCoverage>(marks_.size());
    }
    coverage_on_ = on;
    return true;
}

// The instruction counts for coverage only once `Hook` has let it execute (it may instead stop
// the run before it, or enter an interrupt in its place). A busy wait's head may first have jumped
// over passes of the wait: those count as executed, each of their instructions once a pass.
template <Emulator::CodeHook Hook>
void Emulator::on_code_counted(uc_engine* uc, std::uint64_t address, std::uint32_t size,
                               void* self) {
    auto& e = *static_cast<Emulator*>(self);
    const auto here = static_cast<std::uint32_t>(address);
    InstructionCoverage& counts = *e.coverage_;
    counts.arrive(here);
    const std::uint64_t executed_before = e.instructions_;
    const std::uint64_t jumped_over = e.fast_forwarded_;
    Hook(uc, address, size, self);  // moves e's counts when the instruction executes
    // cppcheck-suppress knownConditionTrueFalse ; Hook changed e through `self`
    if (e.instructions_ == executed_before) {
        return;
    }
    if (const std::uint64_t skipped = e.fast_forwarded_ - jumped_over; skipped > 0) {
        e.count_skipped_passes(here, skipped);
        if (e.instructions_ - executed_before == skipped) {
            return;  // the run stopped at the head after the jump
        }
    }
    counts.executed(here, size);
}

void Emulator::count_skipped_passes(std::uint32_t head, std::uint64_t skipped_instructions) {
    const auto found = waits_.find(head);
    if (found == waits_.end()) {
        return;
    }
    const std::span<const std::uint32_t> pass = found->second.pass();
    std::vector<std::uint32_t> sizes(pass.size());
    for (std::size_t i = 0; i < pass.size(); ++i) {
        std::array<std::uint8_t, 2> first{};
        cpu_->read(pass[i], first);
        sizes[i] = thumb_instruction_size(static_cast<std::uint16_t>(first[0] | first[1] << 8));
    }
    coverage_->executed_passes(pass, sizes, skipped_instructions / pass.size());
}

bool Emulator::past_stop_point() const {
    const std::uint64_t now = board_.clock.now();
    if (now < deadline_) {
        return false;
    }
    return !finish_.finish_at || !finish_entered_ || now >= deadline_ + finish_.at_most_cycles;
}

void Emulator::instruction(std::uint32_t address, std::uint32_t cycles) {
    // A run ends between instructions, but never inside an IT block: the engine would run the
    // rest of the block past the stop, so that the next run, resuming at the stop, would execute
    // those instructions a second time and without their condition. The end waits for the
    // block's end (at most four instructions).
    if (sim::stop_requested() && !inside_it_block(address)) {
        halt(Stop::StopRequested, address);
        return;
    }
    if (board_.clock.now() >= deadline_ && past_stop_point() && !inside_it_block(address)) {
        halt(Stop::Deadline, address);
        return;
    }
    if (debugger_holds() && stops_for_debugger(address)) {
        return;
    }
    const std::uint32_t half = address / 2;
    if ((half >= marks_.size() || marks_[half] != 0) && stops_at_mark(address)) {
        return;
    }
    if ((marks_[half] & kUnclassified) != 0) {
        classify_wait(address);
    }
    // The interrupt controller's answer changes only with a register access, a timed event of the
    // board, an exception entry or return, or the processor's mask: it is asked again only then
    // (and before every instruction while an input waits on the mask or an IT block).
    if (routing_.take_touched()) {
        interrupts_changed_ = true;
    }
    // Nor is an interrupt taken inside an IT block, for the same reason (the chip stacks the
    // block's state and takes it at once; here it waits for the block's end).
    // Nor is an interrupt taken inside an IT block, where the engine would run the rest of the
    // block uncounted and uncharged before the entry (the chip takes it at once and stacks the
    // block's state; here it is taken at the block's end, at most three instructions later).
    if (interrupts_changed_ && interrupt_may_enter() && !inside_it_block(address)) {
        halt(Stop::Interrupt, address);
        return;
    }
    if ((marks_[half] & kWaitHead) != 0 && skip_wait(address)) {
        // The head executes at the new time as it would after the skipped passes: looked at again.
        instruction(address, cycles);
        return;
    }
    if (board_.clock.now() + cycles >= board_.clock.next_due()) {
        interrupts_changed_ = true;  // a timed event fires on the way
    }
    if (cycle_model_) {
        cycle_model_->executed(address);
    }
    execute(address, cycles);
    refresh_quiet_until();
}

void Emulator::classify_wait(std::uint32_t address) {
    marks_[address / 2] &= static_cast<std::uint8_t>(~kUnclassified);
    if (auto wait = BusyWait::recognise(*cpu_, address)) {
        waits_.emplace(address, *wait);
        if (fast_forward_) {
            marks_[address / 2] |= kWaitHead;
        }
    }
}

void Emulator::set_fast_forward(bool on) {
    fast_forward_ = on;
    for (const auto& [head, wait] : waits_) {
        if (on) {
            marks_[head / 2] |= kWaitHead;
        } else {
            marks_[head / 2] &= static_cast<std::uint8_t>(~kWaitHead);
        }
    }
}

std::uint64_t Emulator::stop_bound() const {
    if (!finish_.finish_at || !finish_entered_) {
        return deadline_;
    }
    return deadline_ + std::min(finish_.at_most_cycles, UINT64_MAX - deadline_);
}

// Jumps the wait at `head` over the passes that executing it would make before its end, the
// cycle before the board's next timed event or the run's stop point: nothing the board sees
// happens inside (no register access, no event), no debugger point lies on the way, no interrupt
// can be entered. False when nothing was skipped.
bool Emulator::skip_wait(std::uint32_t head) {
    if (interrupts_changed_ || debugger_watches() || !watchpoints_.empty()) {
        return false;
    }
    const auto found = waits_.find(head);
    if (found == waits_.end()) {
        return false;
    }
    const BusyWait& wait = found->second;
    // cppcheck-suppress shadowFunction ; the program counter's usual name; pc() unused here
    for (const std::uint32_t pc : wait.pass()) {
        // cppcheck-suppress useStlAlgorithm ; a loop reads better than any_of with a capture
        if (pc / 2 >= marks_.size() || (marks_[pc / 2] & kStopMarks) != 0) {
            return false;
        }
    }
    if ((cpu_->reg(UC_ARM_REG_XPSR) & kXpsrItBits) != 0) {
        return false;
    }
    // A counter under the stack's lowest address would meet the stack guard at each store.
    if (const auto counter = wait.counter_address(*cpu_); counter && *counter < stack_limit_) {
        return false;
    }
    const std::uint64_t passes = wait.passes_left(*cpu_);
    if (passes == 0) {
        return false;
    }
    std::uint64_t pass_cycles = wait.pass().size();
    if (cycle_model_) {
        const auto steady = cycle_model_->steady_cycles(wait.pass());
        if (!steady) {
            return false;
        }
        pass_cycles = *steady;
    }
    const std::uint64_t due = board_.clock.next_due();
    const std::uint64_t limit = std::min(stop_bound(), due > 0 ? due - 1 : 0);
    const std::uint64_t now = board_.clock.now();
    if (limit <= now) {
        return false;
    }
    const std::uint64_t skipped = std::min(passes, (limit - now) / pass_cycles);
    if (skipped == 0) {
        return false;
    }
    wait.skip(*cpu_, skipped);
    board_.clock.advance(skipped * pass_cycles);
    instructions_ += skipped * wait.pass().size();
    fast_forwarded_ += skipped * wait.pass().size();
    return true;
}

bool Emulator::stops_for_debugger(std::uint32_t address) {
    std::optional<DebugStop> stop = std::exchange(deferred_stop_, std::nullopt);
    const std::uint32_t half = address / 2;
    if (stop) {
        // met inside an IT block (below), made once the block is done
    } else if (watch_hit_) {
        stop = *watch_hit_;
        watch_hit_.reset();
    } else if (single_step_ && stepped_) {
        stop = DebugStop{DebugStop::Kind::Step, address};
    } else if (half < marks_.size() && (marks_[half] & kBreakpoint) != 0 &&
               !(resuming_ && address == resume_pc_)) {
        stop = DebugStop{DebugStop::Kind::Breakpoint, address};
    } else if (attention_ && --until_attention_ == 0) {
        until_attention_ = kAttentionInstructions;
        if (attention_()) {
            stop = DebugStop{DebugStop::Kind::Attention, address};
        }
    }
    if (!stop) {
        return false;
    }
    // The engine does not stop inside an IT block: it runs the rest of the block past a stop,
    // and those instructions would go uncounted and uncharged. The stop waits for the block's
    // end, where the engine does stop (a single step takes the whole block, as GDB's own Thumb
    // stepping does).
    if (inside_it_block(address)) {
        deferred_stop_ = stop;
        return false;
    }
    stop->pc = address;
    debug_halt(*stop);
    return true;
}

bool Emulator::inside_it_block(std::uint32_t address) const {
    // The IT instruction lies at most four instructions of 32 bits before `address`, and the
    // instruction executed last lies between it and `address`.
    constexpr std::uint32_t kFarthest = 16;
    for (std::uint32_t back = 2; back <= kFarthest && back <= address; back += 2) {
        const std::uint32_t it = address - back;
        if (current_pc_ < it || current_pc_ >= address) {
            continue;
        }
        std::array<std::uint8_t, 2> bytes{};
        if (!cpu_->read(it, bytes)) {
            continue;
        }
        const auto first = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
        const unsigned mask = first & 0xFu;
        if ((first & 0xFF00u) != 0xBF00u || mask == 0) {
            continue;  // no IT instruction (0xBFx0 are hints: NOP, YIELD, WFI, ...)
        }
        // The block's length: 4 minus the position of the mask's lowest set bit.
        const unsigned length = 4 - static_cast<unsigned>(std::countr_zero(mask));
        std::uint32_t at = it + 2;
        for (unsigned i = 0; i < length; ++i) {
            if (at == address) {
                return true;
            }
            if (!cpu_->read(at, bytes)) {
                break;
            }
            at += thumb_instruction_size(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
        }
    }
    return false;
}

void Emulator::debug_halt(DebugStop stop) {
    debug_stop_ = stop;
    halt(Stop::Debug, stop.pc);
}

bool Emulator::add_breakpoint(std::uint32_t address) {
    address &= ~1u;
    if (!memory::in_flash(address)) {
        return false;
    }
    ++breakpoints_[address];
    marks_[address / 2] |= kBreakpoint;
    return true;
}

void Emulator::remove_breakpoint(std::uint32_t address) {
    address &= ~1u;
    const auto found = breakpoints_.find(address);
    if (found == breakpoints_.end()) {
        return;
    }
    if (--found->second == 0) {
        breakpoints_.erase(found);
        marks_[address / 2] &= static_cast<std::uint8_t>(~kBreakpoint);
    }
}

bool Emulator::add_watchpoint(std::uint32_t address, std::uint32_t length, WatchKind kind) {
    if (length == 0 || address + (length - 1) < address) {
        return false;
    }
    int types = 0;
    if (kind != WatchKind::Read) {
        types |= UC_HOOK_MEM_WRITE;
    }
    if (kind != WatchKind::Write) {
        types |= UC_HOOK_MEM_READ;
    }
    // The engine compares the hook's range with an access's first byte: an access that starts up
    // to a doubleword before the watched bytes may still reach them (the callback checks).
    constexpr std::uint32_t kWidestAccess = 8;
    const std::uint32_t first = address < kWidestAccess ? 0 : address - (kWidestAccess - 1);
    uc_hook hook = 0;
    if (uc_hook_add(cpu_->engine(), &hook, types, reinterpret_cast<void*>(&on_watched_access), this,
                    first, address + (length - 1)) != UC_ERR_OK) {
        return false;
    }
    watchpoints_.push_back(Watchpoint{address, length, kind, hook});
    return true;
}

void Emulator::remove_watchpoint(std::uint32_t address, std::uint32_t length, WatchKind kind) {
    const auto found = std::find_if(watchpoints_.begin(), watchpoints_.end(), [&](const auto& w) {
        return w.address == address && w.length == length && w.kind == kind;
    });
    if (found != watchpoints_.end()) {
        uc_hook_del(cpu_->engine(), found->hook);
        watchpoints_.erase(found);
    }
}

void Emulator::clear_debug_points() {
    while (!breakpoints_.empty()) {
        marks_[breakpoints_.begin()->first / 2] &= static_cast<std::uint8_t>(~kBreakpoint);
        breakpoints_.erase(breakpoints_.begin());
    }
    for (const Watchpoint& watchpoint : watchpoints_) {
        uc_hook_del(cpu_->engine(), watchpoint.hook);
    }
    watchpoints_.clear();
    watch_hit_.reset();
    single_step_ = false;
    attention_ = nullptr;
}

void Emulator::on_watched_access(uc_engine* /*uc*/, uc_mem_type type, std::uint64_t address,
                                 int size, std::int64_t /*value*/, void* self) {
    auto& e = *static_cast<Emulator*>(self);
    if (e.watch_hit_) {
        return;
    }
    const bool write = type == UC_MEM_WRITE;
    const auto first = static_cast<std::uint32_t>(address);
    const std::uint32_t last = first + static_cast<std::uint32_t>(size) - 1;
    for (const Watchpoint& w : e.watchpoints_) {
        const bool wanted = w.kind == WatchKind::Access || (w.kind == WatchKind::Write) == write;
        if (wanted && first <= w.address + (w.length - 1) && last >= w.address) {
            e.watch_hit_ = DebugStop{DebugStop::Kind::Watchpoint, 0, w.kind, w.address};
            return;
        }
    }
}

bool Emulator::stops_at_mark(std::uint32_t address) {
    const std::uint32_t half = address / 2;
    const std::uint8_t mark =
        half < marks_.size() ? marks_[half] : static_cast<std::uint8_t>(kOutsideCode);
    if ((mark & kOutsideCode) != 0) {
        record(FaultKind::JumpOutsideFlash,
               "the program counter reached " + hex_word(address) + ", where the image has no code",
               address, address, current_pc_);
        cpu_->stop();
        return true;
    }
    if ((mark & kFaultHandler) != 0) {
        record_fault_handler(address);
        cpu_->stop();
        return true;
    }
    if ((mark & kRunToPoint) != 0 && run_to_ == address) {
        halt(Stop::Reached, address);
        return true;
    }
    if ((mark & kFinishPoint) != 0) {
        if (finish_entered_ && board_.clock.now() >= deadline_) {
            halt(Stop::Deadline, address);
            return true;
        }
        finish_entered_ = true;
    }
    return false;
}

void Emulator::record_fault_handler(std::uint32_t address) {
    const std::string handler = symbols_.describe(address);
    std::string detail =
        "the image entered " + (handler.empty() ? hex_word(address) : handler) + " (vector";
    for (unsigned position = kFirstFaultVector; position <= kLastFaultVector; ++position) {
        if ((cpu_->read_word(4 * position).value_or(0) & ~1u) == address) {
            detail += " " + std::to_string(position) + ": " +
                      kFaultVectorNames[position - kFirstFaultVector] + ",";
        }
    }
    detail.back() = ')';
    if (!active_.empty()) {
        detail += " from " + exception_name(active_.back().position);
    }
    record(FaultKind::FaultHandlerReached, detail, address);
}

bool Emulator::interrupt_may_enter() {
    if (settle_without_interrupt()) {
        return false;
    }
    sim::Nvic& nvic = board_.nvic;
    // The controller's view of the mask follows the processor's; it is read only when it matters.
    nvic.set_masked(false);
    if (!nvic.deliverable()) {
        interrupts_changed_ = false;
        return false;
    }
    const bool masked =
        (cpu_->reg(UC_ARM_REG_PRIMASK) & 1u) != 0 || (cpu_->reg(UC_ARM_REG_FAULTMASK) & 1u) != 0;
    nvic.set_masked(masked);
    return !masked && (cpu_->reg(UC_ARM_REG_XPSR) & kXpsrItBits) == 0;
}

void Emulator::halt(Stop stop, std::uint32_t pc) {
    stop_ = stop;
    stop_pc_ = pc;
    cpu_->stop();
}

void Emulator::enter_interrupt() {
    const auto due = board_.nvic.deliverable();
    if (!due) {
        return;
    }
    const unsigned position = *due;
    const std::string name = exception_name(position);
    const std::uint32_t table = board_.nvic.read(kVectorTableOffset) & ~0x3FFu;
    const std::uint32_t handler = cpu_->read_word(table + 4 * position).value_or(0);
    if ((handler & 1u) == 0) {
        record(FaultKind::BadVector,
               name + " is due but its vector holds " + hex_word(handler) +
                   " (no Thumb bit): the processor would take a usage fault",
               pc_, table + 4 * position);
        return;
    }
    const std::uint32_t control = cpu_->reg(UC_ARM_REG_CONTROL);
    if ((control & kControlSpsel) != 0) {
        record(FaultKind::ProcessorException,
               "an interrupt arrived while thread mode runs on the process stack, which the "
               "emulator does not model",
               pc_);
        return;
    }
    const std::uint32_t frame =
        frame_address(cpu_->reg(UC_ARM_REG_SP), (control & kControlFpca) != 0);
    if (frame < stack_limit_) {
        record(FaultKind::StackOverflow,
               "entering " + name + " needs its frame at " + hex_word(frame) +
                   ", below the stack's lowest address " + hex_word(stack_limit_),
               pc_, frame);
        return;
    }
    if (!push_exception_frame(*cpu_, pc_, !active_.empty())) {
        record(FaultKind::UnmappedAccess,
               "entering " + name + " needs its frame at " + hex_word(frame) +
                   ", where there is no RAM",
               pc_, frame);
        return;
    }
    board_.nvic.enter(position);
    active_.push_back(ActiveException{position});
    board_.clock.advance(kEntryCycles);
    pc_ = handler & ~1u;
    if (cycle_model_) {
        cycle_model_->discontinuity();
    }
}

void Emulator::return_from_exception() {
    if (active_.empty() || !is_main_stack_exc_return(exc_return_)) {
        record(FaultKind::JumpOutsideFlash,
               active_.empty() ? "a branch to " + hex_word(exc_return_) + " outside any handler"
                               : "a handler returned with the unsupported EXC_RETURN value " +
                                     hex_word(exc_return_),
               exc_return_, std::nullopt, current_pc_);
        return;
    }
    const auto resume = pop_exception_frame(*cpu_, exc_return_);
    if (!resume) {
        record(FaultKind::UnmappedAccess,
               "an exception return found no frame at the stack pointer " +
                   hex_word(cpu_->reg(UC_ARM_REG_SP)),
               exc_return_, cpu_->reg(UC_ARM_REG_SP), current_pc_);
        return;
    }
    pc_ = *resume;
    active_.pop_back();
    board_.nvic.leave();
    board_.clock.advance(kReturnCycles);
    if (cycle_model_) {
        cycle_model_->discontinuity();
    }
}

void Emulator::on_processor_exception(uc_engine* /*uc*/, std::uint32_t number, void* self) {
    auto& e = *static_cast<Emulator*>(self);
    // cppcheck-suppress shadowFunction ; the program counter's usual name; pc() unused here
    const std::uint32_t pc = e.cpu_->reg(UC_ARM_REG_PC);
    switch (number) {
        case kExceptionPrefetchAbort:
            if (in_exc_return_range(pc) && !e.active_.empty()) {
                e.exc_return_ = pc | 1u;
                e.halt(Stop::ExceptionReturn, pc);
                return;
            }
            if (pc == kCallReturn && e.call_active_) {
                e.halt(Stop::CallReturned, pc);
                return;
            }
            e.record(FaultKind::JumpOutsideFlash,
                     "the processor cannot execute at " + hex_word(pc) + " (execute-never region)",
                     pc, pc, e.current_pc_);
            break;
        case kExceptionUndefined:
            e.record(FaultKind::UndefinedInstruction, {}, pc);
            break;
        case kExceptionInvalidState:
            e.record(FaultKind::UndefinedInstruction,
                     "invalid state: a branch to an address without the Thumb bit", pc,
                     std::nullopt, e.current_pc_);
            break;
        case kExceptionUnaligned:
            e.record(FaultKind::UnalignedAccess, {}, pc);
            break;
        case kExceptionSupervisorCall:
            e.record(FaultKind::ProcessorException, "svc: the image makes no supervisor calls",
                     e.current_pc_);
            break;
        case kExceptionBreakpoint:
            e.record(FaultKind::ProcessorException, "bkpt: a breakpoint instruction", pc);
            break;
        case kExceptionDataAbort:
            e.record(FaultKind::UnmappedAccess, "bus fault on a data access", pc);
            break;
        case kExceptionNoCoprocessor:
            e.record(FaultKind::ProcessorException,
                     "a floating-point instruction while the unit has no access", pc);
            break;
        default:
            e.record(FaultKind::ProcessorException,
                     "processor exception " + std::to_string(number) + " of the engine", pc);
            break;
    }
    e.cpu_->stop();
}

bool Emulator::on_invalid_memory(uc_engine* /*uc*/, uc_mem_type type, std::uint64_t address,
                                 int /*size*/, std::int64_t /*value*/, void* self) {
    auto& e = *static_cast<Emulator*>(self);
    if (!e.invalid_) {
        e.invalid_ = InvalidAccess{type, static_cast<std::uint32_t>(address)};
    }
    return false;
}

void Emulator::on_write_below_stack(uc_engine* /*uc*/, uc_mem_type /*type*/, std::uint64_t address,
                                    int /*size*/, std::int64_t /*value*/, void* self) {
    auto& e = *static_cast<Emulator*>(self);
    const auto target = static_cast<std::uint32_t>(address);
    // A store just below the stack pointer is the stack growing; a store far from it is a stray
    // pointer into unused RAM, which the chip allows.
    if (target + kLargestPush >= e.cpu_->reg(UC_ARM_REG_SP)) {
        e.record(FaultKind::StackOverflow,
                 "a store at " + hex_word(target) + ", below the stack's lowest address " +
                     hex_word(e.stack_limit_),
                 e.current_pc_, target);
        e.cpu_->stop();
    }
}

void Emulator::record_engine_error(uc_err status) {
    // cppcheck-suppress shadowFunction ; the program counter's usual name; pc() unused here
    const std::uint32_t pc = cpu_->reg(UC_ARM_REG_PC);
    if (invalid_) {
        const std::uint32_t address = invalid_->address;
        switch (invalid_->type) {
            case UC_MEM_FETCH_UNMAPPED:
            case UC_MEM_FETCH_PROT:
                record(FaultKind::JumpOutsideFlash,
                       "the program counter reached " + hex_word(address) + ", outside flash",
                       address, address, current_pc_);
                return;
            case UC_MEM_WRITE_PROT:
                if (memory::in_flash(address)) {
                    record(FaultKind::WriteToFlash, "a store to " + hex_word(address), current_pc_,
                           address);
                    return;
                }
                break;
            default:
                break;
        }
        const bool write =
            invalid_->type == UC_MEM_WRITE_UNMAPPED || invalid_->type == UC_MEM_WRITE_PROT;
        record(FaultKind::UnmappedAccess, (write ? "write of " : "read of ") + hex_word(address),
               current_pc_, address);
        return;
    }
    switch (status) {
        case UC_ERR_INSN_INVALID:
            record(FaultKind::UndefinedInstruction, {}, pc);
            return;
        case UC_ERR_READ_UNALIGNED:
        case UC_ERR_WRITE_UNALIGNED:
        case UC_ERR_FETCH_UNALIGNED:
            record(FaultKind::UnalignedAccess, {}, pc);
            return;
        default:
            record(FaultKind::ProcessorException, std::string("engine: ") + uc_strerror(status),
                   pc);
            return;
    }
}

void Emulator::record(FaultKind kind, std::string detail, std::uint32_t pc,
                      std::optional<std::uint32_t> address, std::optional<std::uint32_t> from) {
    if (fault_) {
        return;  // the first fault is the one that matters
    }
    fault_ = Fault{
        kind, std::move(detail), pc, cpu_->reg(UC_ARM_REG_LR), cpu_->reg(UC_ARM_REG_SP), address,
        from, board_.clock.now()};
}

void Emulator::write_fault_report(std::ostream& out) const {
    if (fault_) {
        emulator::write_fault_report(out, *fault_, [this](std::uint32_t a) { return name_of(a); });
    }
}

std::uint32_t Emulator::stack_high_water() const {
    for (std::uint32_t address = stack_limit_; address < stack_top_; address += 4) {
        if (cpu_->read_word(address) != memory::kSramPaint) {
            return stack_top_ - address;
        }
    }
    return 0;
}

std::string Emulator::name_of(std::uint32_t address) const {
    std::string symbol = symbols_.describe(address);
    if (!symbol.empty()) {
        return symbol;
    }
    if (is_exc_return_value(address)) {
        return "EXC_RETURN";
    }
    if (address >= stack_limit_ && address <= stack_top_) {
        return "stack";
    }
    if (memory::in_sram(address)) {
        return address < stack_limit_ ? "SRAM below the stack" : "SRAM";
    }
    if (memory::in_flash(address)) {
        return "flash";
    }
    const std::string region = board_.bus.region_name(address);
    if (!region.empty()) {
        return region + " registers";
    }
    return {};
}

}  // namespace emulator
