#include "tools/opterm-emu/bench_image_processor.hpp"

#include <array>
#include <sstream>
#include <vector>

#include "tools/lib/bench/bench_error.hpp"
#include "tools/lib/board_state/image_state.hpp"
#include "tools/lib/call_monitor/call_session.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/emulator/emulator.hpp"
#include "tools/lib/emulator/memory_map.hpp"
#include "tools/lib/image_coverage/coverage_file.hpp"

namespace opterm_emu {

namespace image_bench {

constexpr const char* kStartUpEnd = "main";
constexpr const char* kClockSetUp = "mcu_clock_init";
constexpr const char* kRepaintStart = "background_colour";

// The registers a call into the image may change, kept around a call made while the image's own
// run is held: the core registers, the special ones and the floating-point bank.
constexpr int kCoreRegisters[] = {
    UC_ARM_REG_R0,   UC_ARM_REG_R1,      UC_ARM_REG_R2,      UC_ARM_REG_R3,       UC_ARM_REG_R4,
    UC_ARM_REG_R5,   UC_ARM_REG_R6,      UC_ARM_REG_R7,      UC_ARM_REG_R8,       UC_ARM_REG_R9,
    UC_ARM_REG_R10,  UC_ARM_REG_R11,     UC_ARM_REG_R12,     UC_ARM_REG_SP,       UC_ARM_REG_LR,
    UC_ARM_REG_XPSR, UC_ARM_REG_PRIMASK, UC_ARM_REG_BASEPRI, UC_ARM_REG_FAULTMASK};
constexpr int kFloatRegisters[] = {UC_ARM_REG_D0,  UC_ARM_REG_D1,  UC_ARM_REG_D2,  UC_ARM_REG_D3,
                                   UC_ARM_REG_D4,  UC_ARM_REG_D5,  UC_ARM_REG_D6,  UC_ARM_REG_D7,
                                   UC_ARM_REG_D8,  UC_ARM_REG_D9,  UC_ARM_REG_D10, UC_ARM_REG_D11,
                                   UC_ARM_REG_D12, UC_ARM_REG_D13, UC_ARM_REG_D14, UC_ARM_REG_D15};

class ImageBenchProcessor final : public bench::BenchProcessor {
  public:
    ImageBenchProcessor(elf::ElfImage image, std::string path)
        : image_(std::move(image)), path_(std::move(path)) {}

    std::string_view runner() const override { return "emu"; }

    std::string attach(sim::Board& board) override {
        board_ = &board;
        std::string error;
        emulator_ = emulator::Emulator::create(board, image_, error);
        if (!emulator_) {
            return "cannot load the image: " + error;
        }
        emulator_->set_fast_forward(true);
        return "";
    }

    StateRefusal save_state(const std::string& path) override {
        if (const std::string why = board_state::save_image_state(path, *emulator_, *board_);
            !why.empty()) {
            return {bench::ErrorKind::File, "cannot save the state: " + why};
        }
        return {};
    }

    // As opterm-emu's --load-state: the image goes on where the state left it, without a reset:
    // held in its own run (the processor in the image's code), it runs on from there; between
    // calls (returned to the call's return address), calls go on and a run starts from the reset
    // vector, as after calls.
    StateRefusal load_state(const std::string& path) override {
        board_state::Refusal refusal = board_state::Refusal::Unreadable;
        if (const std::string why =
                board_state::load_image_state(path, *emulator_, *board_, refusal);
            !why.empty()) {
            return {bench::ErrorKind::File, "cannot load the state: " + why};
        }
        running_ = emulator::memory::in_flash(emulator_->pc());
        reset_for_calls_ = true;
        return {};
    }

    bool counts_coverage() const override { return true; }

    std::string start_coverage() override {
        std::string error;
        return emulator_->set_coverage(true, error) ? "" : error;
    }

    std::string write_coverage(const std::string& path, const std::string& test_name) override {
        if (emulator_->coverage() == nullptr) {
            return "coverage was not counted (start it first)";
        }
        std::string error;
        const auto file = image_coverage::CoverageFile::prepare(path_, path, error);
        return file ? file->write(*emulator_->coverage(), image_, test_name) : error;
    }

    std::string run_until(std::uint64_t cycle) override {
        if (!running_) {
            emulator_->reset();
            running_ = true;
        }
        const emulator::RunEnd end = emulator_->run_until(cycle);
        return end == emulator::RunEnd::Deadline ? "" : failure(end);
    }

    std::string call(const operation_table::FirmwareOperation& operation,
                     std::span<const std::uint32_t> arguments, std::uint32_t& result) override {
        const auto address = emulator_->symbols().address_of(operation.name);
        if (!address) {
            return "the image has no " + std::string(operation.name);
        }
        if (!running_ && !reset_for_calls_) {
            reset_for_calls_ = true;
            if (const std::string failed = reset_for_calls(); !failed.empty()) {
                return failed;
            }
        }
        // The image's own run is held between two instructions: its registers are put back after
        // the call, so that it goes on as it stood.
        std::array<std::uint32_t, std::size(kCoreRegisters)> core{};
        std::array<std::uint64_t, std::size(kFloatRegisters)> floats{};
        const std::uint32_t pc = emulator_->pc();
        for (std::size_t i = 0; i < core.size(); ++i) {
            core[i] = emulator_->cpu().reg(kCoreRegisters[i]);
        }
        for (std::size_t i = 0; i < floats.size(); ++i) {
            floats[i] = emulator_->cpu().reg64(kFloatRegisters[i]);
        }
        const emulator::RunEnd end = emulator_->call(*address, arguments, deadline());
        if (end != emulator::RunEnd::Returned) {
            return failure(end);
        }
        result = emulator_->cpu().reg(UC_ARM_REG_R0) & operation.result_mask;
        if (running_) {
            for (std::size_t i = 0; i < core.size(); ++i) {
                emulator_->cpu().set_reg(kCoreRegisters[i], core[i]);
            }
            for (std::size_t i = 0; i < floats.size(); ++i) {
                emulator_->cpu().set_reg64(kFloatRegisters[i], floats[i]);
            }
            emulator_->set_pc(pc);
        }
        return "";
    }

    // The main loop repaints from background_colour on: at its next entry the frame before is
    // whole, seconds and all (the glyph decoding rests the display bus as long as the clock
    // chip's reading does, so a rest tells nothing here; opterm-emu run ends the same way).
    Frame finish_frame(std::uint64_t latest_cycle, std::string& why) override {
        const auto repaint = emulator_->symbols().address_of(kRepaintStart);
        if (!running_ || !repaint) {
            return Frame::NotKnown;
        }
        if (emulator_->pc() == (*repaint & ~1u)) {
            // Already there: the next repaint's start, so that a frame is drawn in between.
            if (const auto end = emulator_->run_until(board_->clock.now() + 1);
                end != emulator::RunEnd::Deadline) {
                why = failure(end);
                return Frame::Stopped;
            }
        }
        const emulator::RunEnd end = emulator_->run_to(*repaint, latest_cycle);
        if (end == emulator::RunEnd::Reached) {
            return Frame::Finished;
        }
        if (end == emulator::RunEnd::Deadline) {
            return Frame::NotReached;
        }
        why = failure(end);
        return Frame::Stopped;
    }

    std::optional<std::vector<std::uint8_t>> variable(std::string_view name) const override {
        for (const elf::Symbol& symbol : image_.symbols) {
            if (symbol.kind == elf::SymbolKind::Object && symbol.size > 0 &&
                (symbol.name == name || elf::SymbolTable::demangle(symbol.name) == name)) {
                std::vector<std::uint8_t> bytes(symbol.size);
                if (!emulator_->cpu().read(symbol.address, bytes)) {
                    return std::nullopt;
                }
                return bytes;
            }
        }
        return std::nullopt;
    }

    std::vector<std::string_view> variable_names() const override {
        std::vector<std::string_view> names;
        for (const elf::Symbol& symbol : image_.symbols) {
            if (symbol.kind == elf::SymbolKind::Object && symbol.size > 0) {
                names.push_back(symbol.name);
            }
        }
        return names;
    }

  private:
    std::uint64_t deadline() const {
        return board_->clock.now() +
               sim::Clock::cycles_from_seconds(call_monitor::kCallDeadlineSeconds);
    }

    std::string failure(emulator::RunEnd end) const {
        if (end == emulator::RunEnd::Fault && emulator_->fault()) {
            std::ostringstream report;
            emulator_->write_fault_report(report);
            std::string text = report.str();
            while (!text.empty() && text.back() == '\n') {
                text.pop_back();
            }
            return text;
        }
        if (end == emulator::RunEnd::Deadline) {
            return call_monitor::not_returned_text();
        }
        return "the image stopped";
    }

    // As `call` resets the image: its start-up up to main, then the system clock set up.
    std::string reset_for_calls() {
        emulator_->reset();
        const auto main_address = emulator_->symbols().address_of(kStartUpEnd);
        const auto clock_address = emulator_->symbols().address_of(kClockSetUp);
        if (!main_address || !clock_address) {
            return "the image has no main or mcu_clock_init";
        }
        if (const auto end = emulator_->run_to(*main_address, deadline());
            end != emulator::RunEnd::Reached) {
            return std::string("the start-up up to main: ") + failure(end);
        }
        if (const auto end = emulator_->call(*clock_address, {}, deadline());
            end != emulator::RunEnd::Returned) {
            return std::string("mcu_clock_init() at reset: ") + failure(end);
        }
        return "";
    }

    elf::ElfImage image_;
    std::string path_;  // the image's file, whose line table maps the counts to lines
    sim::Board* board_ = nullptr;
    std::unique_ptr<emulator::Emulator> emulator_;
    bool running_ = false;  // the image's own run has started
    bool reset_for_calls_ = false;
};

}  // namespace image_bench

std::unique_ptr<bench::BenchProcessor> make_bench_image_processor(const std::string& elf_path) {
    std::string error;
    auto image = elf::load_elf(elf_path, error);
    if (!image) {
        bench::fail(bench::ErrorKind::File, "cannot load the image " + elf_path + ": " + error);
    }
    return std::make_unique<image_bench::ImageBenchProcessor>(std::move(*image), elf_path);
}

}  // namespace opterm_emu
