// GPIO pin modes and alternate-function routing. Every mode change is a read-modify-write of the
// port's registers, so pins outside the mask keep their configuration.
#include "hal/gpio.hpp"

#include "hal/regs/access.hpp"
#include "hal/regs/gpio.hpp"

namespace {

using namespace hal::reg;

static_assert(GPIO_PORT_BASES[0] == GPIO_PORTA_BASE && GPIO_PORT_BASES[1] == GPIO_PORTB_BASE &&
              GPIO_PORT_BASES[3] == GPIO_PORTD_BASE && GPIO_PORT_BASES[4] == GPIO_PORTE_BASE &&
              GPIO_PORT_BASES[6] == GPIO_PORTG_BASE && GPIO_PORT_BASES[7] == GPIO_PORTH_BASE &&
              GPIO_PORT_BASES[9] == GPIO_PORTK_BASE);

enum class Direction { Output, Input, Peripheral };
enum class Drive { PushPull, OpenDrain };

// The order the data sheet gives for a pin set-up: direction, alternate function, drive strength,
// pad type, digital enable.
void configure_pins(std::uint32_t port, std::uint8_t pins, Direction direction, Drive drive) {
    const std::uint32_t mask = pins;
    if (direction == Direction::Output) {
        set_bits(port + GPIO_DIR, mask);
    } else if (direction == Direction::Input) {
        clear_bits(port + GPIO_DIR, mask);
    }
    if (direction == Direction::Peripheral) {
        set_bits(port + GPIO_AFSEL, mask);
    } else {
        clear_bits(port + GPIO_AFSEL, mask);
    }
    // 2 mA: setting a pin's DR2R bit clears its DR4R and DR8R bits in hardware.
    set_bits(port + GPIO_DR2R, mask);
    if (drive == Drive::OpenDrain) {
        set_bits(port + GPIO_ODR, mask);
    } else {
        clear_bits(port + GPIO_ODR, mask);
    }
    clear_bits(port + GPIO_PUR, mask);
    clear_bits(port + GPIO_PDR, mask);
    clear_bits(port + GPIO_AMSEL, mask);
    set_bits(port + GPIO_DEN, mask);
}

// GPIOPinConfigure code: bits 31:16 port index, 15:8 the field's shift in GPIOPCTL, 7:0 the
// function.
constexpr std::uint32_t code_port(std::uint32_t code) {
    return code >> 16;
}
constexpr std::uint32_t code_shift(std::uint32_t code) {
    return (code >> 8) & 0xFF;
}
constexpr std::uint32_t code_function(std::uint32_t code) {
    return code & 0xFF;
}
constexpr std::uint32_t kPctlFieldMask = (1u << GPIO_PCTL_BITS_PER_PIN) - 1u;
constexpr std::uint32_t kLastPctlShift = 32 - GPIO_PCTL_BITS_PER_PIN;

}  // namespace

void GPIOPinTypeGPIOOutput(std::uint32_t port, std::uint8_t pins) {
    configure_pins(port, pins, Direction::Output, Drive::PushPull);
}

void GPIOPinTypeGPIOInput(std::uint32_t port, std::uint8_t pins) {
    configure_pins(port, pins, Direction::Input, Drive::PushPull);
}

void GPIOPinTypeUART(std::uint32_t port, std::uint8_t pins) {
    configure_pins(port, pins, Direction::Peripheral, Drive::PushPull);
}

// The data pin is an open-drain pad. The clock pin keeps a push-pull pad: the module itself drives
// SCL open-drain style (it must see a slave stretching the clock).
void GPIOPinTypeI2C(std::uint32_t port, std::uint8_t pins) {
    configure_pins(port, pins, Direction::Peripheral, Drive::OpenDrain);
}

void GPIOPinTypeI2CSCL(std::uint32_t port, std::uint8_t pins) {
    configure_pins(port, pins, Direction::Peripheral, Drive::PushPull);
}

void GPIOPinTypeSSI(std::uint32_t port, std::uint8_t pins) {
    configure_pins(port, pins, Direction::Peripheral, Drive::PushPull);
}

// A code naming no port of this part or a field outside GPIOPCTL changes nothing.
void GPIOPinConfigure(std::uint32_t pin_config) {
    const std::uint32_t index = code_port(pin_config);
    const std::uint32_t shift = code_shift(pin_config);
    if (index >= GPIO_PORT_BASES.size() || shift > kLastPctlShift ||
        shift % GPIO_PCTL_BITS_PER_PIN != 0) {
        return;
    }
    modify(GPIO_PORT_BASES[index] + GPIO_PCTL, kPctlFieldMask << shift,
           (code_function(pin_config) & kPctlFieldMask) << shift);
}
