#include "sim/board/board.hpp"

#include <algorithm>
#include <memory>

namespace sim {

namespace {

// Every pin of the table is on a port the board has (Board::port).
static_assert(std::ranges::none_of(kBoardWiring, [](const WiredPin& pin) {
    return pin.port == PortId::C || pin.port == PortId::F || pin.port == PortId::J;
}));

// SSI1's clock, receive and transmit signals share a port, on alternate function 2 of its pins.
constexpr PortId kSsi1Port = pin_wired_to(WiredTo::Ssi1Clock).port;
constexpr std::uint8_t kSsi1Pins =
    pins_wired_to(kSsi1Port, WiredTo::Ssi1Clock, WiredTo::Ssi1Receive, WiredTo::Ssi1Transmit);
constexpr std::uint8_t kSsi1PinFunction = 2;
static_assert(pin_wired_to(WiredTo::Ssi1Receive).port == kSsi1Port &&
              pin_wired_to(WiredTo::Ssi1Transmit).port == kSsi1Port);

// The display controller listens to fixed pins of the ports it is given: the wiring table must
// put its signals there.
constexpr bool display_pins(WiredTo end, PortId port, std::uint8_t pins) {
    return pin_wired_to(end).port == port && pins_wired_to(port, end) == pins;
}
constexpr PortId kDisplayControlPort = pin_wired_to(WiredTo::DisplayWrite).port;
static_assert(display_pins(WiredTo::DisplayData, pin_wired_to(WiredTo::DisplayData).port, 0xFF));
static_assert(display_pins(WiredTo::DisplayWrite, kDisplayControlPort,
                           DisplayController::kWriteStrobe));
static_assert(display_pins(WiredTo::DisplayRead, kDisplayControlPort,
                           DisplayController::kReadStrobe));
static_assert(display_pins(WiredTo::DisplayAddressData, kDisplayControlPort,
                           DisplayController::kDataPhase));
static_assert(display_pins(WiredTo::DisplayChipSelect, kDisplayControlPort,
                           DisplayController::kChipSelect));
static_assert(display_pins(WiredTo::DisplayReset, pin_wired_to(WiredTo::DisplayReset).port,
                           DisplayController::kResetLine));

}  // namespace

Board::Board() {
    using namespace sysctl_reg;
    auto gate = [this](std::uint32_t rcgc, unsigned bit) { return sysctl.clock_gate(rcgc, bit); };
    bus.map(base::SYSCTL, 0x1000, sysctl, "SYSCTL");
    bus.map(base::GPIO_A, 0x1000, port_a, port_a, "GPIOA", gate(RCGCGPIO, 0));
    bus.map(base::GPIO_B, 0x1000, port_b, port_b, "GPIOB", gate(RCGCGPIO, 1));
    bus.map(base::GPIO_D, 0x1000, port_d, port_d, "GPIOD", gate(RCGCGPIO, 3));
    bus.map(base::GPIO_E, 0x1000, port_e, port_e, "GPIOE", gate(RCGCGPIO, 4));
    bus.map(base::GPIO_G, 0x1000, port_g, port_g, "GPIOG", gate(RCGCGPIO, 6));
    bus.map(base::GPIO_H, 0x1000, port_h, port_h, "GPIOH", gate(RCGCGPIO, 7));
    bus.map(base::GPIO_K, 0x1000, port_k, port_k, "GPIOK", gate(RCGCGPIO, 9));
    bus.map(base::UART0, 0x1000, uart0, "UART0", gate(RCGCUART, 0));
    bus.map(base::TIMER0, 0x1000, timer0, "TIMER0", gate(RCGCTIMER, 0));
    bus.map(base::TIMER1, 0x1000, timer1, "TIMER1", gate(RCGCTIMER, 1));
    bus.map(base::ADC0, 0x1000, adc0, "ADC0", gate(RCGCADC, 0));
    bus.map(base::NVIC, 0x1000, nvic, "NVIC");
    bus.map(base::SYSTICK, 0x10, systick, "SysTick");
    bus.map(base::DEBUG, 0x10, debug, "DEBUG");
    bus.map(base::DWT, 0x1000, dwt, "DWT");
    bus.map(base::I2C0, 0x1000, i2c0, "I2C0", gate(RCGCI2C, 0));
    bus.map(base::I2C2, 0x1000, i2c2, "I2C2", gate(RCGCI2C, 2));
    i2c2.attach(clock_chip);
    bus.map(base::SSI1, 0x1000, ssi1, "SSI1", gate(RCGCSSI, 1));
    ssi1.route_through(port(kSsi1Port), kSsi1Pins, kSsi1PinFunction);
    const WiredPin& fram_select = pin_wired_to(WiredTo::FramChipSelect);
    const WiredPin& flash_select = pin_wired_to(WiredTo::FlashChipSelect);
    ssi1.attach("FRAM", fram, port(fram_select.port), fram_select.mask());
    ssi1.attach("flash", flash, port(flash_select.port), flash_select.mask());
}

bool Board::visit_state(StateArchive& archive) {
    // The chips' memories first: they are most of the state and stay at the same offsets in every
    // state, so that states taken one after another share what did not change.
    display.visit_state(archive);
    fram.visit_state(archive);
    flash.visit_state(archive);
    bool known = clock.visit_state(archive);
    bus.visit_state(archive);
    sysctl.visit_state(archive);
    for (GpioPort* p : {&port_a, &port_b, &port_d, &port_e, &port_g, &port_h, &port_k}) {
        p->visit_state(archive);
    }
    nvic.visit_state(archive);
    systick.visit_state(archive);
    dwt.visit_state(archive);
    debug.visit_state(archive);
    timer0.visit_state(archive);
    timer1.visit_state(archive);
    uart0.visit_state(archive);
    adc0.visit_state(archive);
    known = i2c0.visit_state(archive) && known;
    known = i2c2.visit_state(archive) && known;
    clock_chip.visit_state(archive);
    ssi1.visit_state(archive);
    archive.values(processor_parked, bus_fault, power_lost_at);
    return known && archive.ok();
}

std::vector<std::uint8_t> Board::save_state() {
    std::vector<std::uint8_t> out;
    auto archive = StateArchive::writer(out);
    visit_state(archive);
    return out;
}

bool Board::load_state(std::span<const std::uint8_t> state) {
    // Tried on a board of its own first, so that a state that does not fit changes nothing here.
    {
        auto trial = std::make_unique<Board>();
        auto archive = StateArchive::reader(state);
        if (!trial->visit_state(archive) || archive.remaining() != 0) {
            return false;
        }
    }
    auto archive = StateArchive::reader(state);
    return visit_state(archive);
}

GpioPort& Board::port(PortId id) {
    switch (id) {
        case PortId::A:
            return port_a;
        case PortId::B:
            return port_b;
        case PortId::D:
            return port_d;
        case PortId::E:
            return port_e;
        case PortId::G:
            return port_g;
        case PortId::H:
            return port_h;
        case PortId::K:
            return port_k;
        default:
            break;
    }
    return port_a;  // ports C, F and J are not wired on this board
}

}  // namespace sim
