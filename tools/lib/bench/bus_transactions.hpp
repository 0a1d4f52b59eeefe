// The decoded transactions of each bus as the board's models saw them, since a mark: the clock
// chip's I2C events, the serial memories' SPI selections, the bytes the UART sent and the display
// controller's register writes. A mark counts what each log has held so far, so it stays right
// when a log drops its oldest entries; what was dropped before it was read is counted as lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board/board.hpp"

namespace bench {

struct BusMark {
    std::uint64_t i2c = 0;
    std::uint64_t spi = 0;
    std::uint64_t uart = 0;
    std::uint64_t display = 0;
};

struct I2cEvent {
    std::string kind;  // "start", "repeated-start", "address", "write", "read", "stop"
    std::uint8_t byte = 0;
    bool ack = false;
    double time = 0;  // simulated seconds at which it was complete on the wire
};

struct SpiTransaction {
    std::string chip;  // "FRAM", "flash"
    std::vector<std::uint8_t> sent;
    std::vector<std::uint8_t> received;
    double selected = 0;  // simulated seconds
    double deselected = 0;
};

struct DisplayWrite {
    std::uint32_t reg = 0;  // the controller's register number
    std::uint16_t value = 0;
};

struct BusTransactions {
    std::vector<I2cEvent> i2c;
    std::vector<SpiTransaction> spi;
    std::vector<std::uint8_t> uart;
    std::vector<DisplayWrite> display;
    std::uint64_t lost = 0;  // entries after the mark that the logs no longer held
};

BusMark mark_buses(const sim::Board& board);
BusTransactions transactions_since(const sim::Board& board, const BusMark& mark);

}  // namespace bench
