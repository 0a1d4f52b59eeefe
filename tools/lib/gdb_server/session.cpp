#include "tools/lib/gdb_server/session.hpp"

#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "sim/core/stop_request.hpp"
#include "tools/lib/emulator/word_text.hpp"
#include "tools/lib/gdb_server/monitor.hpp"
#include "tools/lib/gdb_server/packet.hpp"
#include "tools/lib/gdb_server/registers.hpp"
#include "tools/lib/gdb_server/reverse_history.hpp"
#include "tools/lib/gdb_server/target_memory.hpp"

namespace gdb_server {

namespace {

// GDB's own signal numbers, which the stop replies carry.
constexpr unsigned kSigInt = 2;
constexpr unsigned kSigIll = 4;
constexpr unsigned kSigTrap = 5;
constexpr unsigned kSigAbrt = 6;
constexpr unsigned kSigBus = 10;
constexpr unsigned kSigSegv = 11;

constexpr unsigned kPcNumber = 15;
constexpr std::size_t kPacketSize = kMaxPacketSize;
// The points one session may set. Four watchpoints, as the Cortex-M4's data watchpoint unit has
// comparators (a session that needs more would not run on the chip either, and each costs the
// run a look at every access); breakpoints cost nothing between their hits, so more, but a bound.
constexpr std::size_t kMostBreakpoints = 64;
constexpr std::size_t kMostWatchpoints = 4;

unsigned signal_of(emulator::FaultKind kind) {
    switch (kind) {
        case emulator::FaultKind::UndefinedInstruction:
        case emulator::FaultKind::ProcessorException:
        case emulator::FaultKind::BadVector:
            return kSigIll;
        case emulator::FaultKind::UnalignedAccess:
        case emulator::FaultKind::ClockGatedModule:
        case emulator::FaultKind::NoRegisterModel:
        case emulator::FaultKind::UnmodelledRegister:
        case emulator::FaultKind::NarrowRegisterAccess:
            return kSigBus;
        case emulator::FaultKind::FaultHandlerReached:
            return kSigAbrt;
        case emulator::FaultKind::UnmappedAccess:
        case emulator::FaultKind::WriteToFlash:
        case emulator::FaultKind::JumpOutsideFlash:
        case emulator::FaultKind::StackOverflow:
            break;
    }
    return kSigSegv;
}

const char* halt_reason(emulator::DebugStop::Kind kind) {
    switch (kind) {
        case emulator::DebugStop::Kind::Breakpoint:
            return "breakpoint";
        case emulator::DebugStop::Kind::Watchpoint:
            return "watchpoint";
        case emulator::DebugStop::Kind::Step:
            return "step";
        case emulator::DebugStop::Kind::Attention:
            break;
    }
    return "interrupt";
}

std::string two_hex(unsigned value) {
    return hex_encode(std::vector<std::uint8_t>{static_cast<std::uint8_t>(value)});
}

// "ADDR,LENGTH" in hex.
std::optional<std::pair<std::uint32_t, std::uint32_t>> address_length(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const auto address = parse_hex_word(text.substr(0, comma));
    const auto length = parse_hex_word(text.substr(comma + 1));
    if (!address || !length) {
        return std::nullopt;
    }
    return std::pair{*address, *length};
}

}  // namespace

// One GDB connection served over the emulated image (see session.hpp).
class ServedSession final : public DebugPointSwitch {
  public:
    // `plan` null: the command runs the image itself in steps, and the session serves GDB only
    // while the image is held (see Attachment).
    ServedSession(Connection& connection, emulator::Emulator& emulator, sim::Board& board,
                  const RunPlan* plan, std::ostream& log, const Listener* listener = nullptr,
                  const SessionRecorder* record = nullptr)
        : connection_(connection),
          emulator_(emulator),
          board_(board),
          plan_(plan),
          log_(log),
          listener_(listener),
          record_(record),
          memory_(emulator.cpu(), board.bus) {
        if (plan_ != nullptr && plan_->no_reverse.empty()) {
            history_.emplace(emulator_, board_, plan_->finish, *this);
            history_->restart();
        }
    }

    void debug_points(bool on) override;

    // The client left and, while the run went on alone, another connected: it is to be served.
    bool handed_over() const { return handed_over_; }

    SessionEnd serve();
    // Held in a command's step: tells GDB why (the run's end `end`), then serves it until it
    // resumes the image, detaches or goes away (true), or ends the session (false).
    bool stopped(emulator::RunEnd end);
    // Held before a command's first step: serves GDB until it resumes the image.
    bool hold();
    // The command's steps are done: GDB, if still waiting on the image, learns that it exited.
    void finish();
    // Whether the command's steps go on: GDB resumed them, detached or went away (not when it
    // killed the run or a stop was requested).
    bool goes_on() const { return !end_ || end_->run_end == emulator::RunEnd::Deadline; }

  private:
    // The reply to a packet; nullopt when the session ends with it.
    std::optional<std::string> answer(const std::string& packet);
    std::string query(std::string_view packet);
    std::optional<std::string> resume(bool step, std::string_view address);
    // A forward continue in pieces of the history's interval, a state kept between them.
    emulator::RunEnd continue_keeping_states();
    std::string reverse(bool to_point);
    std::string no_reverse_reason() const {
        return plan_ == nullptr ? "this command runs the image in steps of its own"
                                : plan_->no_reverse;
    }
    // Tells the run's record what GDB did, when the run is recorded.
    void note(const SessionEvent& event) const {
        if (record_ != nullptr && *record_) {
            (*record_)(event);
        }
    }
    // The state now differs from the history's (a register or memory written).
    void history_rewritten() {
        if (history_) {
            history_->rewrite_from_now();
        }
    }
    // The stop reply for a run that ended with `end`; nullopt when the session ends with it.
    std::optional<std::string> after_run(emulator::RunEnd end);
    std::string stop_reply(unsigned signal, std::string_view reason = {});
    std::string memory_read(std::string_view arguments);
    std::string memory_write(std::string_view arguments, bool binary);
    std::string point(std::string_view arguments, bool insert);
    std::string monitor(std::string_view hex_command);
    SessionEnd run_on_alone();

    Connection& connection_;
    emulator::Emulator& emulator_;
    sim::Board& board_;
    const RunPlan* plan_;
    std::ostream& log_;
    const Listener* listener_;
    const SessionRecorder* record_;
    bool handed_over_ = false;
    // The points GDB set, against the limits.
    std::set<std::uint32_t> breakpoints_;
    std::set<std::tuple<std::uint32_t, std::uint32_t, int>> watchpoints_;
    TargetMemory memory_;
    std::string last_stop_ = stop_reply(kSigTrap);
    std::optional<SessionEnd> end_;
    bool resumed_ = false;  // a step of the command goes on (with no plan)
    std::optional<ReverseHistory> history_;
};

void ServedSession::debug_points(bool on) {
    if (!on) {
        emulator_.clear_debug_points();
        return;
    }
    for (const std::uint32_t address : breakpoints_) {
        emulator_.add_breakpoint(address);
    }
    for (const auto& [address, length, type] : watchpoints_) {
        emulator_.add_watchpoint(address, length,
                                 type == 2   ? emulator::WatchKind::Write
                                 : type == 3 ? emulator::WatchKind::Read
                                             : emulator::WatchKind::Access);
    }
}

SessionEnd ServedSession::serve() {
    for (;;) {
        const Connection::Incoming incoming = connection_.next();
        switch (incoming.kind) {
            case Connection::Incoming::Kind::Closed:
                note({SessionEvent::Kind::Detach, 0, {}, "gone"});
                log_ << "opterm-emu: GDB went away; the run goes on to its end\n";
                end_ = run_on_alone();
                return *end_;
            case Connection::Incoming::Kind::StopRequested:
                connection_.send("X" + two_hex(kSigInt));
                end_ = SessionEnd{emulator::RunEnd::Interrupted};
                return *end_;
            case Connection::Incoming::Kind::Interrupt:
                break;  // the image is halted already
            case Connection::Incoming::Kind::Packet: {
                resumed_ = false;
                const auto reply = answer(incoming.payload);
                if (end_) {
                    return *end_;
                }
                if (resumed_) {
                    return {emulator::RunEnd::DebugStop};  // the command's step goes on
                }
                if (reply) {
                    connection_.send(*reply);
                }
                if (incoming.payload == "QStartNoAckMode") {
                    connection_.stop_acknowledging();
                }
                break;
            }
        }
    }
}

std::optional<std::string> ServedSession::answer(const std::string& packet) {
    const std::string_view p = packet;
    if (p.empty()) {
        return "";
    }
    const std::string_view arguments = p.substr(1);
    switch (p.front()) {
        case '?':
            return last_stop_;
        case 'q':
        case 'Q':
            return query(p);
        case 'H':
        case 'T':
            return "OK";
        case 'g':
            return all_registers_hex(emulator_);
        case 'G': {
            const auto bytes = hex_decode(arguments);
            if (!bytes || !write_all_registers(emulator_, *bytes)) {
                return "E01";
            }
            note({SessionEvent::Kind::RegistersWrite, 0, *bytes, {}});
            history_rewritten();
            return "OK";
        }
        case 'p': {
            const auto number = parse_hex_word(arguments);
            const auto value = number ? read_register(emulator_, *number) : std::nullopt;
            return value ? hex_little_endian(*value, register_bytes(*number)) : "E01";
        }
        case 'P': {
            const auto equals = arguments.find('=');
            const auto number = parse_hex_word(arguments.substr(0, equals));
            const auto bytes = equals == std::string_view::npos
                                   ? std::nullopt
                                   : hex_decode(arguments.substr(equals + 1));
            if (!number || !bytes || bytes->size() != register_bytes(*number)) {
                return "E01";
            }
            std::uint64_t value = 0;
            for (std::size_t i = 0; i < bytes->size(); ++i) {
                value |= std::uint64_t{(*bytes)[i]} << (8 * i);
            }
            if (!write_register(emulator_, *number, value)) {
                return "E01";
            }
            note({SessionEvent::Kind::RegisterWrite, *number, *bytes, {}});
            history_rewritten();
            return "OK";
        }
        case 'm':
            return memory_read(arguments);
        case 'M':
        case 'X': {
            std::string reply = memory_write(arguments, p.front() == 'X');
            if (reply == "OK") {
                history_rewritten();
            }
            return reply;
        }
        case 'b':
            if (p == "bs" || p == "bc") {
                return reverse(p == "bc");
            }
            return "";
        case 'Z':
            return point(arguments, true);
        case 'z':
            return point(arguments, false);
        case 'c':
            return resume(false, arguments);
        case 's':
            return resume(true, arguments);
        case 'C':
        case 'S': {  // a signal to deliver: the image has no use for one
            const auto semicolon = arguments.find(';');
            return resume(p.front() == 'S', semicolon == std::string_view::npos
                                                ? std::string_view{}
                                                : arguments.substr(semicolon + 1));
        }
        case 'D':
            note({SessionEvent::Kind::Detach, 0, {}, "detach"});
            connection_.send("OK");
            log_ << "opterm-emu: GDB detached; the run goes on to its end\n";
            end_ = run_on_alone();
            return std::nullopt;
        case 'k':
            note({SessionEvent::Kind::Kill, 0, {}, {}});
            log_ << "opterm-emu: GDB killed the run\n";
            if (plan_ == nullptr) {
                sim::request_stop();  // the command's steps end as on Ctrl-C
            }
            end_ = SessionEnd{
                emulator_.fault() ? emulator::RunEnd::Fault : emulator::RunEnd::Interrupted, true};
            return std::nullopt;
        default:
            return "";  // not supported: GDB does without
    }
}

std::string ServedSession::query(std::string_view packet) {
    if (packet.starts_with("qSupported")) {
        std::ostringstream features;
        features << "PacketSize=" << std::hex << kPacketSize
                 << ";qXfer:features:read+;QStartNoAckMode+";
        if (history_) {
            features << ";ReverseStep+;ReverseContinue+";
        }
        return features.str();
    }
    if (packet == "QStartNoAckMode") {
        return "OK";
    }
    if (packet == "qAttached") {
        return "1";  // GDB detaches rather than kills when it quits: the run goes on
    }
    if (packet == "qC") {
        return "QC1";
    }
    if (packet == "qfThreadInfo") {
        return "m1";
    }
    if (packet == "qsThreadInfo") {
        return "l";
    }
    constexpr std::string_view kFeatures = "qXfer:features:read:target.xml:";
    if (packet.starts_with(kFeatures)) {
        const auto range = address_length(packet.substr(kFeatures.size()));
        const std::string& xml = target_description();
        if (!range || range->first > xml.size()) {
            return "E01";
        }
        const std::string chunk = xml.substr(range->first, range->second);
        return (range->first + chunk.size() < xml.size() ? "m" : "l") + chunk;
    }
    constexpr std::string_view kMonitor = "qRcmd,";
    if (packet.starts_with(kMonitor)) {
        return monitor(packet.substr(kMonitor.size()));
    }
    return "";
}

std::string ServedSession::monitor(std::string_view hex_command) {
    const auto bytes = hex_decode(hex_command);
    if (!bytes) {
        return "E01";
    }
    const std::string_view asked(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // A state put back moves the board's time: where a replay could not be run, neither may a
    // load (a trace's times would go back, a command's steps lose their place).
    if (asked.starts_with("load") && !history_) {
        connection_.send("O" + hex_encode("monitor load: not here: " + no_reverse_reason() + "\n"));
        return "E01";
    }
    if (asked == "history") {
        std::ostringstream told;
        if (history_) {
            told << "reverse execution: " << history_->states() << " states kept, "
                 << (history_->bytes() + (1u << 19)) / (1u << 20) << " MB\n";
        } else {
            told << "no reverse execution: " << no_reverse_reason() << "\n";
        }
        connection_.send("O" + hex_encode(told.str()));
        return "OK";
    }
    const MonitorReply reply =
        run_monitor_command(std::string(bytes->begin(), bytes->end()), emulator_, board_);
    if (!reply.output.empty()) {
        connection_.send("O" + hex_encode(reply.output));
    }
    // A reset or a loaded state starts a history of its own.
    const std::string text(bytes->begin(), bytes->end());
    if (reply.reset) {
        note({SessionEvent::Kind::Reset, 0, {}, {}});
    }
    if (reply.ok && history_ &&
        (text.find("reset") != std::string::npos || text.find("load") != std::string::npos)) {
        history_->restart();
    }
    return reply.ok ? "OK" : "E01";
}

std::string ServedSession::memory_read(std::string_view arguments) {
    const auto range = address_length(arguments);
    if (!range || range->second > kPacketSize / 2) {
        return "E01";
    }
    const auto bytes = memory_.read(range->first, range->second);
    return bytes ? hex_encode(*bytes) : "E01";
}

std::string ServedSession::memory_write(std::string_view arguments, bool binary) {
    const auto colon = arguments.find(':');
    const auto range =
        colon == std::string_view::npos ? std::nullopt : address_length(arguments.substr(0, colon));
    if (!range) {
        return "E01";
    }
    const std::string_view data = arguments.substr(colon + 1);
    std::vector<std::uint8_t> bytes;
    if (binary) {
        bytes.assign(data.begin(), data.end());
    } else if (const auto decoded = hex_decode(data)) {
        bytes = *decoded;
    } else {
        return "E01";
    }
    if (bytes.size() != range->second) {
        return "E01";
    }
    if (bytes.empty()) {
        return "OK";
    }
    // Kept whether or not it succeeds: a write refused in register space has written the words
    // before the refused one, and its replay writes them again.
    note({SessionEvent::Kind::MemoryWrite, range->first, bytes, {}});
    return memory_.write(range->first, bytes) ? "OK" : "E01";
}

std::string ServedSession::point(std::string_view arguments, bool insert) {
    // TYPE,ADDR,KIND: 0 software and 1 hardware breakpoint, 2 write, 3 read, 4 access watchpoint.
    const auto comma = arguments.find(',');
    if (comma != 1 || arguments.front() < '0' || arguments.front() > '4') {
        return "";
    }
    const auto range = address_length(arguments.substr(comma + 1));
    if (!range) {
        return "E01";
    }
    const auto [address, kind] = *range;
    const int type = arguments.front() - '0';
    if (type <= 1) {
        if (!insert) {
            emulator_.remove_breakpoint(address);
            breakpoints_.erase(address);
            return "OK";
        }
        if (!breakpoints_.contains(address) && breakpoints_.size() == kMostBreakpoints) {
            return "E01";
        }
        if (!emulator_.add_breakpoint(address)) {
            return "E01";
        }
        breakpoints_.insert(address);
        return "OK";
    }
    const emulator::WatchKind watch = type == 2   ? emulator::WatchKind::Write
                                      : type == 3 ? emulator::WatchKind::Read
                                                  : emulator::WatchKind::Access;
    const auto watched = std::tuple{address, kind, type};
    if (!insert) {
        emulator_.remove_watchpoint(address, kind, watch);
        watchpoints_.erase(watched);
        return "OK";
    }
    if (!watchpoints_.contains(watched) && watchpoints_.size() == kMostWatchpoints) {
        return "E01";
    }
    if (!emulator_.add_watchpoint(address, kind, watch)) {
        return "E01";
    }
    watchpoints_.insert(watched);
    return "OK";
}

std::string ServedSession::stop_reply(unsigned signal, std::string_view reason) {
    std::string reply = "T" + two_hex(signal) + two_hex(kPcNumber) + ":" +
                        hex_little_endian(emulator_.pc(), 4) + ";";
    reply += reason;
    return reply;
}

std::optional<std::string> ServedSession::resume(bool step, std::string_view address) {
    if (!address.empty()) {
        if (const auto pc = parse_hex_word(address)) {
            emulator_.set_pc(*pc);
            note({SessionEvent::Kind::RegisterWrite,
                  kPcNumber,
                  std::vector<std::uint8_t>{
                      static_cast<std::uint8_t>(*pc), static_cast<std::uint8_t>(*pc >> 8),
                      static_cast<std::uint8_t>(*pc >> 16), static_cast<std::uint8_t>(*pc >> 24)},
                  {}});
        }
    }
    emulator_.set_single_step(step);
    emulator_.set_attention([this] { return connection_.interrupt_waiting(); });
    if (plan_ == nullptr) {
        if (emulator_.fault()) {
            return after_run(emulator::RunEnd::Fault);  // the image cannot go on: the fault again
        }
        resumed_ = true;
        return std::nullopt;
    }
    const emulator::RunEnd end = history_ && !step
                                     ? continue_keeping_states()
                                     : emulator_.run_until(plan_->deadline_cycle, plan_->finish);
    if (history_) {
        history_->note(step);
    }
    return after_run(end);
}

emulator::RunEnd ServedSession::continue_keeping_states() {
    history_->note();
    const auto piece_end = [this] { return std::min(plan_->deadline_cycle, history_->next_due()); };
    // A piece that ends before the run's deadline ends there at once; the last one as the run.
    const auto finish_of = [this](std::uint64_t end) {
        return end < plan_->deadline_cycle ? emulator::RunFinish{plan_->finish.finish_at, 0}
                                           : plan_->finish;
    };
    std::uint64_t end = piece_end();
    emulator::RunEnd ended = emulator_.run_until(end, finish_of(end));
    while (ended == emulator::RunEnd::Deadline && board_.clock.now() < plan_->deadline_cycle) {
        history_->note();
        end = piece_end();
        ended = emulator_.run_on_until(end, finish_of(end));
    }
    return ended;
}

std::string ServedSession::reverse(bool to_point) {
    if (!history_) {
        connection_.send(
            "O" + hex_encode("opterm-emu: no reverse execution: " + no_reverse_reason() + "\n"));
        return "E01";
    }
    const ReverseHistory::Arrival arrival =
        to_point ? history_->continue_back() : history_->step_back();
    emulator_.set_single_step(false);
    emulator_.set_attention(nullptr);
    if (arrival.at_beginning) {
        last_stop_ = stop_reply(kSigTrap, "replaylog:begin;");
    } else if (arrival.stop && arrival.stop->kind == emulator::DebugStop::Kind::Watchpoint) {
        const char* name = arrival.stop->watch == emulator::WatchKind::Write  ? "watch"
                           : arrival.stop->watch == emulator::WatchKind::Read ? "rwatch"
                                                                              : "awatch";
        last_stop_ = stop_reply(
            kSigTrap, std::string(name) + ":" +
                          emulator::hex_word(arrival.stop->watch_address).substr(2) + ";");
    } else {
        last_stop_ = stop_reply(kSigTrap);
    }
    return last_stop_;
}

std::optional<std::string> ServedSession::after_run(emulator::RunEnd end) {
    emulator_.set_single_step(false);
    emulator_.set_attention(nullptr);
    switch (end) {
        case emulator::RunEnd::DebugStop: {
            const emulator::DebugStop& stop = emulator_.debug_stop();
            note({SessionEvent::Kind::Halt, 0, {}, halt_reason(stop.kind)});
            if (stop.kind == emulator::DebugStop::Kind::Attention) {
                last_stop_ = stop_reply(kSigInt);
            } else if (stop.kind == emulator::DebugStop::Kind::Watchpoint) {
                const char* name = stop.watch == emulator::WatchKind::Write  ? "watch"
                                   : stop.watch == emulator::WatchKind::Read ? "rwatch"
                                                                             : "awatch";
                last_stop_ = stop_reply(kSigTrap,
                                        std::string(name) + ":" +
                                            emulator::hex_word(stop.watch_address).substr(2) + ";");
            } else {
                last_stop_ = stop_reply(kSigTrap);
            }
            return last_stop_;
        }
        case emulator::RunEnd::Fault: {
            const emulator::Fault& fault = *emulator_.fault();
            emulator_.set_pc(fault.pc);
            note({SessionEvent::Kind::Halt, 0, {}, "fault"});
            std::ostringstream report;
            emulator_.write_fault_report(report);
            connection_.send("O" + hex_encode(report.str()));
            last_stop_ = stop_reply(signal_of(fault.kind));
            return last_stop_;
        }
        case emulator::RunEnd::Interrupted:
            connection_.send("X" + two_hex(kSigInt));
            end_ = SessionEnd{emulator::RunEnd::Interrupted};
            return std::nullopt;
        case emulator::RunEnd::Deadline:
        case emulator::RunEnd::Returned:
        case emulator::RunEnd::Reached:
            break;
    }
    connection_.send("W00");
    end_ = SessionEnd{emulator::RunEnd::Deadline};
    return std::nullopt;
}

bool ServedSession::hold() {
    serve();
    return goes_on();
}

bool ServedSession::stopped(emulator::RunEnd end) {
    if (end_) {
        return goes_on();  // GDB detached or went away: the steps go on alone
    }
    const auto reply = after_run(end);
    if (!reply) {
        return false;
    }
    connection_.send(*reply);
    return hold();
}

void ServedSession::finish() {
    if (!end_ && !connection_.closed()) {
        connection_.send("W00");
        end_ = SessionEnd{emulator::RunEnd::Deadline};
    }
}

SessionEnd ServedSession::run_on_alone() {
    emulator_.clear_debug_points();
    breakpoints_.clear();
    watchpoints_.clear();
    if (plan_ == nullptr) {
        return {emulator::RunEnd::Deadline};  // the command's steps go on alone
    }
    // Another GDB may attach meanwhile: the run stops for it where it stands.
    if (listener_ != nullptr) {
        emulator_.set_attention([this] { return listener_->client_waiting(); });
    }
    const emulator::RunEnd end = emulator_.run_until(plan_->deadline_cycle, plan_->finish);
    emulator_.set_attention(nullptr);
    handed_over_ = end == emulator::RunEnd::DebugStop &&
                   emulator_.debug_stop().kind == emulator::DebugStop::Kind::Attention;
    if (handed_over_) {
        note({SessionEvent::Kind::Halt, 0, {}, "attach"});
    }
    return {end};
}

SessionEnd serve(Connection& connection, emulator::Emulator& emulator, sim::Board& board,
                 const RunPlan& plan, std::ostream& log, Listener* listener,
                 const SessionRecorder& record) {
    std::unique_ptr<Connection> next;
    Connection* current = &connection;
    for (;;) {
        ServedSession session(*current, emulator, board, &plan, log, listener, &record);
        const SessionEnd end = session.serve();
        if (!session.handed_over()) {
            return end;
        }
        std::string error;
        next = listener->accept(error);
        if (!next) {
            return {emulator::RunEnd::Interrupted};
        }
        log << "opterm-emu: GDB attached again; the image is held where the run stands\n";
        current = next.get();
    }
}

struct Attachment::Held {
    std::unique_ptr<Connection> connection;
    ServedSession session;
};

Attachment::Attachment(std::unique_ptr<Connection> connection, emulator::Emulator& emulator,
                       sim::Board& board, std::ostream& log)
    : emulator_(emulator) {
    Connection& c = *connection;
    // cppcheck-suppress useInitializationList ; takes the reference before the move
    held_ = std::make_unique<Held>(
        Held{std::move(connection), ServedSession(c, emulator, board, nullptr, log)});
    emulator_.set_debug_handler(
        [this](emulator::RunEnd end) { return held_->session.stopped(end); });
}

Attachment::~Attachment() {
    emulator_.set_debug_handler(nullptr);
    held_->session.finish();
}

bool Attachment::hold() {
    return held_->session.hold();
}

}  // namespace gdb_server
