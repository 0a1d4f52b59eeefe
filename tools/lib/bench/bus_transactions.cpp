#include "tools/lib/bench/bus_transactions.hpp"

#include <algorithm>

namespace bench {

namespace {

const char* event_kind(sim::I2cMaster::EventKind kind) {
    switch (kind) {
        case sim::I2cMaster::EventKind::Start:
            return "start";
        case sim::I2cMaster::EventKind::RepeatedStart:
            return "repeated-start";
        case sim::I2cMaster::EventKind::AddressByte:
            return "address";
        case sim::I2cMaster::EventKind::DataWrite:
            return "write";
        case sim::I2cMaster::EventKind::DataRead:
            return "read";
        case sim::I2cMaster::EventKind::Stop:
            break;
    }
    return "stop";
}

// The entries of a log (held after `dropped` older ones) that came after `marked` in all;
// `lost` grows by those after the mark the log no longer holds.
template <typename Entry, typename Take>
void take_since(const std::vector<Entry>& held, std::uint64_t dropped, std::uint64_t marked,
                std::uint64_t& lost, Take take) {
    const std::uint64_t first = std::max(marked, dropped);
    lost += first - marked;
    for (std::uint64_t i = first - dropped; i < held.size(); ++i) {
        take(held[i]);
    }
}

}  // namespace

BusMark mark_buses(const sim::Board& board) {
    return {board.i2c2.bus_log_dropped() + board.i2c2.bus_log().size(),
            board.ssi1.transactions_dropped() + board.ssi1.transactions().size(),
            board.uart0.transmitted_dropped() + board.uart0.transmitted().size(),
            board.display.register_writes_dropped() + board.display.register_writes().size()};
}

BusTransactions transactions_since(const sim::Board& board, const BusMark& mark) {
    BusTransactions t;
    take_since(
        board.i2c2.bus_log(), board.i2c2.bus_log_dropped(), mark.i2c, t.lost,
        [&t](const sim::I2cMaster::BusEvent& e) {
            t.i2c.push_back({event_kind(e.kind), e.byte, e.ack, sim::Clock::seconds(e.cycle)});
        });
    take_since(board.ssi1.transactions(), board.ssi1.transactions_dropped(), mark.spi, t.lost,
               [&t](const sim::Ssi::Transaction& s) {
                   t.spi.push_back({s.chip, s.sent, s.received, sim::Clock::seconds(s.selected_at),
                                    sim::Clock::seconds(s.deselected_at)});
               });
    take_since(board.uart0.transmitted(), board.uart0.transmitted_dropped(), mark.uart, t.lost,
               [&t](std::uint8_t byte) { t.uart.push_back(byte); });
    take_since(
        board.display.register_writes(), board.display.register_writes_dropped(), mark.display,
        t.lost, [&t](const sim::DisplayController::RegisterWrite& w) {
            t.display.push_back({w.address - sim::DisplayController::kRegisterBase, w.value});
        });
    return t;
}

}  // namespace bench
