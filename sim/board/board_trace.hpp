// Connects the board's pins to a trace: the GPIO ports' pins that the firmware drives as outputs
// (display bus, chip selects) through a pin listener, the I2C, SSI and UART pins through their
// models, which then work out each bit's edges (and only then: without a trace they do no per-bit
// work). On connecting, every chosen wire gets its level at that moment; disconnecting (the
// destructor) leaves the models as they were.
//
// The GPIO pins change with every byte on the display bus, so a trace whose window opens late
// (`--trace-from`) hears them only from that cycle on (`gpio_from_cycle`): their level at any
// moment is the port's, so nothing before it is needed, and the run before the window costs what an
// untraced one does. The peripherals' wires are connected at once: a transfer under way at the
// window's start must be known from its beginning.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/board/board.hpp"
#include "sim/trace/trace_wires.hpp"

namespace sim {

class BoardTrace final : public PinListener {
  public:
    BoardTrace(Board& board, WireSink& sink, WireSet wires, std::uint64_t gpio_from_cycle = 0);
    ~BoardTrace() override;
    BoardTrace(const BoardTrace&) = delete;
    BoardTrace& operator=(const BoardTrace&) = delete;

    void pins_changed(PortId port, std::uint8_t before, std::uint8_t after) override;

  private:
    void connect_gpio_pins();

    Board& board_;
    WireSink& sink_;
    WireSet wires_;
    std::vector<GpioPort*> ports_;
    // Held by a connection scheduled for later: the event does nothing once this trace is gone.
    std::shared_ptr<BoardTrace*> self_ = std::make_shared<BoardTrace*>(this);
};

}  // namespace sim
