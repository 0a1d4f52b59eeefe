#include "tools/lib/bench/bench_board.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "sim/chips/isl1208.hpp"
#include "sim/core/replacement_file.hpp"
#include "sim/core/stop_request.hpp"
#include "tools/lib/bench/bench_error.hpp"
#include "tools/lib/board_setup/fault_options.hpp"
#include "tools/lib/board_setup/memory_images.hpp"
#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/operation_table/operation_table.hpp"
#include "tools/lib/pictures/picture_scale.hpp"
#include "tools/lib/tracing/trace_options.hpp"

namespace bench {

namespace {

// How long the display bus must rest for a finished frame (see settle()).
constexpr double kRestSeconds = 0.0001;

std::string fixed3(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// The memory's chip on the board.
sim::SpiMemory& chip_of(sim::Board& board, Memory memory) {
    return memory == Memory::Fram ? static_cast<sim::SpiMemory&>(board.fram)
                                  : static_cast<sim::SpiMemory&>(board.flash);
}
const char* memory_name(Memory memory) {
    return memory == Memory::Fram ? "FRAM" : "flash";
}

void check_span(Memory memory, std::uint64_t address, std::uint64_t length, std::uint32_t size) {
    if (address > size || length > size - address) {
        fail(ErrorKind::BadRange, std::string(memory_name(memory)) + " bytes " +
                                      std::to_string(address) + ".." +
                                      std::to_string(address + length) + " are outside its " +
                                      std::to_string(size) + " bytes");
    }
}

std::uint8_t bcd(unsigned value) {
    return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10));
}

// Writes `bytes` to the clock chip's registers from `first` on, as a bus master would.
void write_chip_registers(sim::Isl1208& chip, std::uint8_t first,
                          std::initializer_list<std::uint8_t> bytes) {
    chip.start(sim::Isl1208::kAddress << 1);
    chip.write(first);
    for (const std::uint8_t byte : bytes) {
        chip.write(byte);
    }
    chip.stop();
}

// Day of week, 0 for Sunday (Sakamoto's method).
unsigned day_of_week(unsigned year, unsigned month, unsigned day) {
    static constexpr unsigned kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const unsigned y = month < 3 ? year - 1 : year;
    return (y + y / 4 - y / 100 + y / 400 + kOffsets[month - 1] + day) % 7;
}

void check_clock_time(const ClockTime& t) {
    static constexpr unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it picks its length.
    const bool fits = t.year >= 2000 && t.year <= 2099 && t.month >= 1 && t.month <= 12 &&
                      t.day >= 1 && t.day <= kDays[t.month - 1] &&
                      (t.month != 2 || t.day <= 28 || t.year % 4 == 0) && t.hour <= 23 &&
                      t.minute <= 59 && t.second <= 59;
    if (!fits) {
        char text[64];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
        fail(ErrorKind::BadRange,
             std::string("the clock chip holds 2000-01-01 00:00:00 .. 2099-12-31 23:59:59, not ") +
                 text);
    }
}

constexpr int kPanelWidth = sim::DisplayController::kWidth;
constexpr int kPanelHeight = sim::DisplayController::kHeight;

// BadRange unless the rectangle is not empty and lies on the panel.
void check_panel_region(int x, int y, int width, int height) {
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > kPanelWidth ||
        y + height > kPanelHeight) {
        fail(ErrorKind::BadRange, "the region " + std::to_string(x) + "," + std::to_string(y) +
                                      " " + std::to_string(width) + "x" + std::to_string(height) +
                                      " is empty or leaves the 240 x 320 panel");
    }
}

}  // namespace

void check_seconds(std::string_view what, double seconds) {
    if (!(seconds >= 0 && seconds <= BenchBoard::kMaxSeconds)) {
        fail(ErrorKind::BadRange, std::string(what) + " must be 0 .. " +
                                      std::to_string(static_cast<int>(BenchBoard::kMaxSeconds)) +
                                      " s of simulated time, not " + std::to_string(seconds));
    }
}

BenchBoard::BenchBoard(std::unique_ptr<BenchProcessor> processor, const BoardSetup& setup)
    : board_(std::make_unique<sim::Board>()), processor_(std::move(processor)) {
    sim::FaultPlan plan;
    for (const std::string& fault_text : setup.faults) {
        const command_line::Args args{"--fault", fault_text};
        std::size_t i = 0;
        std::string error;
        if (board_setup::take_fault_option(args, i, plan, error) !=
            command_line::OptionTaken::Taken) {
            // A known fault refused is refused for its start (or for being given twice).
            const bool known =
                sim::fault_named(fault_text.substr(0, fault_text.find('@'))).has_value();
            fail(known ? ErrorKind::BadRange : ErrorKind::BadName, error);
        }
    }
    if (const std::string refused = board_setup::fault_plan_refusal(plan, std::nullopt);
        !refused.empty()) {
        fail(ErrorKind::BadRange, refused);
    }
    if (const std::string refused = processor_->attach(*board_); !refused.empty()) {
        fail(ErrorKind::File, refused);
    }
    std::ostringstream err;
    const command_line::ExitStatus images = board_setup::attach_memory_images(
        *board_, {setup.fram_image, setup.flash_image, setup.image_snapshot}, "opterm", err);
    if (images != command_line::ExitStatus::Success) {
        std::string line = err.str();
        while (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        // Only the last line is the refusal; lines before it say which images were created.
        line = line.substr(line.rfind('\n') == std::string::npos ? 0 : line.rfind('\n') + 1);
        fail(images == command_line::ExitStatus::BadArguments ? ErrorKind::BadRange
                                                              : ErrorKind::File,
             line);
    }
    pins_ = std::make_unique<PinWatch>(*board_);
    sim::arm_faults(*board_, plan);
}

BenchBoard::~BenchBoard() {
    if (trace_) {
        std::string ignored;
        trace_->close(ignored);
    }
    board_->save_images();
    // The processor lets go of the board before the board goes.
    processor_.reset();
}

double BenchBoard::now() const {
    return sim::Clock::seconds(board_->clock.now());
}

void BenchBoard::run_to_cycle(std::uint64_t cycle) {
    if (!stopped_.empty()) {
        fail(ErrorKind::FirmwareStopped, "the firmware has stopped: " + stopped_);
    }
    // In steps, with the caller's look between them (a Python signal handler, Ctrl-C).
    constexpr std::uint64_t kStepCycles = sim::Clock::kHz / 10;
    while (board_->clock.now() < cycle) {
        stopped_ = processor_->run_until(std::min(cycle, board_->clock.now() + kStepCycles));
        note_power_loss();
        if (!stopped_.empty()) {
            fail(ErrorKind::FirmwareStopped,
                 "the firmware stopped at " + fixed3(now()) + " s simulated: " + stopped_);
        }
        if (between_steps_ && board_->clock.now() < cycle) {
            between_steps_();
        }
    }
}

void BenchBoard::note_power_loss() {
    if (board_->power_lost_at) {
        // The power cut asked the run to stop (sim/faults/power_cut.hpp); the request is spent.
        sim::clear_stop_request();
        stopped_ = board_setup::power_lost_text(*board_->power_lost_at);
    }
}

void BenchBoard::run_for(double seconds) {
    check_seconds("the run", seconds);
    // A run ends at the first instant the processor reaches at or after its end, a cycle or a few
    // past it; a run straight after goes on from that end, so that runs in steps add up.
    const std::uint64_t from =
        board_->clock.now() == stopped_at_ ? planned_end_ : board_->clock.now();
    planned_end_ = from + sim::Clock::cycles_from_seconds(seconds);
    run_to_cycle(planned_end_);
    stopped_at_ = board_->clock.now();
}

double BenchBoard::run_until(const std::function<bool()>& condition, double timeout, double every,
                             std::string_view what) {
    check_seconds("the time limit", timeout);
    if (!(every > 0 && every <= kMaxSeconds)) {
        fail(ErrorKind::BadRange, "the interval between looks must be above 0 s and at most " +
                                      std::to_string(static_cast<int>(kMaxSeconds)) + " s");
    }
    const std::uint64_t start = board_->clock.now();
    const std::uint64_t limit = start + sim::Clock::cycles_from_seconds(timeout);
    const std::uint64_t step = std::max<std::uint64_t>(1, sim::Clock::cycles_from_seconds(every));
    for (;;) {
        if (condition()) {
            return now();
        }
        if (board_->clock.now() >= limit) {
            break;
        }
        run_to_cycle(std::min(limit, board_->clock.now() + step));
    }
    fail(ErrorKind::Timeout, std::string(what) + " did not hold within " + fixed3(timeout) +
                                 " s of simulated time (looked from " +
                                 fixed3(sim::Clock::seconds(start)) + " s to " + fixed3(now()) +
                                 " s)");
}

double BenchBoard::settle(double timeout) {
    check_seconds("the time limit", timeout);
    if (!stopped_.empty()) {
        fail(ErrorKind::FirmwareStopped, "the firmware has stopped: " + stopped_);
    }
    const std::uint64_t start = board_->clock.now();
    std::string why;
    switch (processor_->finish_frame(start + sim::Clock::cycles_from_seconds(timeout), why)) {
        case BenchProcessor::Frame::Finished:
            return now();
        case BenchProcessor::Frame::NotReached:
            fail(ErrorKind::Timeout, "no frame finished within " + fixed3(timeout) +
                                         " s of simulated time (looked from " +
                                         fixed3(sim::Clock::seconds(start)) + " s)");
        case BenchProcessor::Frame::Stopped:
            stopped_ = why;
            note_power_loss();
            fail(ErrorKind::FirmwareStopped,
                 "the firmware stopped at " + fixed3(now()) + " s simulated: " + stopped_);
        case BenchProcessor::Frame::NotKnown:
            break;
    }
    constexpr std::uint64_t rest = sim::Clock::cycles_from_seconds(kRestSeconds);
    return run_until(
        [this] { return board_->clock.now() >= board_->display.last_bus_activity() + rest; },
        timeout, kRestSeconds / 4, "a rest of the display bus");
}

std::uint32_t BenchBoard::call(std::string_view name, std::span<const std::uint32_t> arguments) {
    const operation_table::FirmwareOperation* operation =
        operation_table::find_firmware_operation(name);
    if (operation == nullptr) {
        const auto operations = operation_table::firmware_operations();
        std::vector<std::string_view> names(operations.size());
        std::transform(operations.begin(), operations.end(), names.begin(),
                       [](const operation_table::FirmwareOperation& o) { return o.name; });
        fail_unknown("operation", name, names);
    }
    if (arguments.size() != operation->arity) {
        fail(ErrorKind::BadRange, std::string(name) + " takes " + std::to_string(operation->arity) +
                                      " argument" + (operation->arity == 1 ? "" : "s") + ", not " +
                                      std::to_string(arguments.size()));
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] > operation->limits[i]) {
            fail(ErrorKind::BadRange, std::string(name) + ": argument " + std::to_string(i + 1) +
                                          " is " + std::to_string(arguments[i]) + ", at most " +
                                          std::to_string(operation->limits[i]));
        }
    }
    if (!stopped_.empty()) {
        fail(ErrorKind::FirmwareStopped, "the firmware has stopped: " + stopped_);
    }
    std::uint32_t result = 0;
    if (const std::string failed = processor_->call(*operation, arguments, result);
        !failed.empty()) {
        stopped_ = failed;
        note_power_loss();
        fail(ErrorKind::FirmwareStopped, std::string(name) + "() did not return: " + stopped_);
    }
    return result;
}

void BenchBoard::send_uart(std::vector<std::uint8_t> bytes, std::optional<double> at) {
    if (!at) {
        board_->uart0.send_from_host(bytes);
        return;
    }
    check_seconds("the sending time", *at);
    const std::uint64_t cycle = sim::Clock::cycles_from_seconds(*at);
    if (cycle < board_->clock.now()) {
        fail(ErrorKind::BadRange,
             "the sending time " + fixed3(*at) + " s is past (now " + fixed3(now()) + " s)");
    }
    sim::Uart& uart = board_->uart0;
    board_->clock.schedule_at(cycle,
                              [&uart, bytes = std::move(bytes)] { uart.send_from_host(bytes); });
}

std::vector<std::uint8_t> BenchBoard::uart_sent() const {
    return board_->uart0.transmitted();
}

void BenchBoard::set_clock_time(const ClockTime& t) {
    check_clock_time(t);
    namespace reg = sim::isl1208_reg;
    sim::Isl1208& chip = board_->clock_chip;
    const std::uint8_t status = chip.register_value(reg::SR);
    write_chip_registers(chip, reg::SR, {static_cast<std::uint8_t>(status | reg::SR_WRTC)});
    write_chip_registers(
        chip, reg::SC,
        {bcd(t.second), bcd(t.minute), static_cast<std::uint8_t>(reg::HR_MIL | bcd(t.hour)),
         bcd(t.day), bcd(t.month), bcd(t.year - 2000),
         static_cast<std::uint8_t>(day_of_week(t.year, t.month, t.day))});
    write_chip_registers(chip, reg::SR, {status});
}

ClockTime BenchBoard::clock_time() const {
    const sim::Isl1208::DateTime t = board_->clock_chip.date_time();
    return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

std::uint32_t BenchBoard::memory_size(Memory memory) const {
    return static_cast<std::uint32_t>(chip_of(*board_, memory).contents().size());
}

std::vector<std::uint8_t> BenchBoard::read_memory(Memory memory, std::uint32_t address,
                                                  std::uint32_t length) const {
    check_span(memory, address, length, memory_size(memory));
    const auto contents = chip_of(*board_, memory).contents();
    return {contents.begin() + address, contents.begin() + address + length};
}

void BenchBoard::write_memory(Memory memory, std::uint32_t address,
                              std::span<const std::uint8_t> bytes) {
    check_span(memory, address, bytes.size(), memory_size(memory));
    sim::SpiMemory& chip = chip_of(*board_, memory);
    std::vector<std::uint8_t> contents(chip.contents().begin(), chip.contents().end());
    std::copy(bytes.begin(), bytes.end(), contents.begin() + address);
    chip.load(contents);
}

void BenchBoard::save_image(Memory memory, const std::string& path) const {
    const auto contents = chip_of(*board_, memory).contents();
    sim::ReplacementFile file;
    std::string error = file.open(path);
    if (error.empty() &&
        std::fwrite(contents.data(), 1, contents.size(), file.stream()) != contents.size()) {
        error = "cannot write " + path;
    }
    if (error.empty()) {
        error = file.commit();
    }
    if (!error.empty()) {
        fail(ErrorKind::File, error);
    }
}

void BenchBoard::load_image(Memory memory, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(ErrorKind::File, "cannot read " + path);
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (bytes.size() != memory_size(memory)) {
        fail(ErrorKind::BadRange, path + " holds " + std::to_string(bytes.size()) + " bytes, the " +
                                      memory_name(memory) + " " +
                                      std::to_string(memory_size(memory)));
    }
    chip_of(*board_, memory).load(bytes);
}

int BenchBoard::pin(std::string_view name) const {
    return pins_->level(find_pin(name));
}

std::uint64_t BenchBoard::edges(std::string_view name, Edge edge) const {
    return pins_->edges(find_pin(name), edge);
}

std::vector<std::uint8_t> BenchBoard::panel_rgb() const {
    return board_->display.panel_rgb();
}

void BenchBoard::write_panel_png(const std::string& path, int scale) const {
    if (scale < 1 || scale > 8) {
        fail(ErrorKind::BadRange, "the scale must be 1 .. 8, not " + std::to_string(scale));
    }
    std::string error;
    if (!pictures::write_scaled_png(path, kPanelWidth, kPanelHeight, panel_rgb(), scale, &error)) {
        fail(ErrorKind::File, "cannot write the panel picture: " + error);
    }
}

std::optional<panel_text::TextRun> BenchBoard::panel_text(const panel_text::Region& r) const {
    check_panel_region(r.x, r.y, r.width, r.height);
    const std::vector<std::uint8_t> rgb = panel_rgb();
    return panel_text::read_text({kPanelWidth, kPanelHeight, rgb}, r);
}

golden::Check BenchBoard::check_panel(const golden::CheckRequest& request) const {
    if (const auto& r = request.region) {
        check_panel_region(r->x, r->y, r->width, r->height);
    }
    if (request.tolerance < 0 || request.tolerance > 255) {
        fail(ErrorKind::BadRange, "the tolerance is 0 .. 255 per colour channel, not " +
                                      std::to_string(request.tolerance));
    }
    std::string error;
    golden::Check check =
        golden::check_against_golden({kPanelWidth, kPanelHeight, panel_rgb()}, request, error);
    if (!error.empty()) {
        fail(ErrorKind::File, error);
    }
    return check;
}

void BenchBoard::fault(std::string_view name, std::optional<double> at) {
    const std::optional<sim::FaultKind> kind = sim::fault_named(name);
    if (!kind) {
        const auto catalogue = sim::fault_catalogue();
        std::vector<std::string_view> names(catalogue.size());
        std::transform(catalogue.begin(), catalogue.end(), names.begin(),
                       [](const sim::FaultDescription& f) { return f.name; });
        fail_unknown("fault", name, names);
    }
    if (at) {
        check_seconds("the fault's start", *at);
    } else if (sim::describe(*kind).needs_start) {
        at = now();  // a power cut happens at an instant: this one
    }
    sim::arm_faults(*board_, {{*kind, at}});
}

void BenchBoard::start_trace(const std::string& path, const std::string& groups) {
    if (trace_) {
        fail(ErrorKind::BadRange, "a trace is already being written");
    }
    tracing::TraceChoice choice;
    std::string error;
    if (!groups.empty()) {
        const auto wires = tracing::parse_trace_groups(groups, error);
        if (!wires) {
            fail(ErrorKind::BadName, error);
        }
        choice.wires = *wires;
    }
    trace_ = tracing::BoardTracing::open(*board_, path, choice, error);
    if (!trace_) {
        fail(ErrorKind::File, "cannot write the bus trace: " + error);
    }
    trace_path_ = path;
    trace_choice_ = choice;
}

void BenchBoard::stop_trace() {
    if (!trace_) {
        return;
    }
    std::string error;
    const bool closed = trace_->close(error);
    trace_.reset();
    if (!closed) {
        fail(ErrorKind::File, "cannot write the bus trace: " + error);
    }
}

void BenchBoard::save_state(const std::string& path) {
    if (const BenchProcessor::StateRefusal refused = processor_->save_state(path)) {
        fail(refused.kind, refused.text);
    }
}

void BenchBoard::load_state(const std::string& path) {
    if (const BenchProcessor::StateRefusal refused = processor_->load_state(path)) {
        fail(refused.kind, refused.text);
    }
    // The firmware stands where the state left it: a stop before is over, runs count from here.
    stopped_.clear();
    stopped_at_ = UINT64_MAX;
    note_power_loss();
    if (trace_) {
        // The trace's wires jumped to the state's levels and time: it starts again there.
        std::string error;
        trace_->close(error);
        trace_ = tracing::BoardTracing::open(*board_, trace_path_, trace_choice_, error);
        if (!trace_) {
            fail(ErrorKind::File, "cannot write the bus trace again from the state: " + error);
        }
    }
}

void BenchBoard::start_coverage() {
    if (!processor_->counts_coverage()) {
        fail(ErrorKind::NotInThisRunner,
             "coverage counts the image's instructions: it is counted in the emu runner only");
    }
    if (const std::string why = processor_->start_coverage(); !why.empty()) {
        fail(ErrorKind::File, "cannot count coverage: " + why);
    }
}

void BenchBoard::write_coverage(const std::string& path, const std::string& test_name) const {
    if (!processor_->counts_coverage()) {
        fail(ErrorKind::NotInThisRunner,
             "coverage counts the image's instructions: it is counted in the emu runner only");
    }
    if (const std::string why = processor_->write_coverage(path, test_name); !why.empty()) {
        fail(ErrorKind::File, "cannot write the coverage: " + why);
    }
}

std::vector<std::uint8_t> BenchBoard::variable_bytes(std::string_view name) const {
    auto bytes = processor_->variable(name);
    if (!bytes) {
        fail_unknown("variable", name, processor_->variable_names());
    }
    return *bytes;
}

std::uint64_t BenchBoard::variable(std::string_view name) const {
    const std::vector<std::uint8_t> bytes = variable_bytes(name);
    if (bytes.size() > 8) {
        fail(ErrorKind::BadRange, std::string(name) + " has " + std::to_string(bytes.size()) +
                                      " bytes, more than a number holds; read its bytes");
    }
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

std::string BenchBoard::summary() const {
    const auto& stats = board_->display.stats();
    std::string text = std::string(runner()) + " board at " + fixed3(now()) +
                       " s simulated: clock chip " + board_->clock_chip.date_time_text() + ", " +
                       std::to_string(stats.register_writes) + " controller register writes, " +
                       std::to_string(stats.pixels_written) + " pixels, " +
                       std::to_string(stats.violations.total()) + " protocol violations, ";
    text += stopped_.empty() ? "firmware running" : "firmware stopped: " + stopped_;
    return text;
}

}  // namespace bench
