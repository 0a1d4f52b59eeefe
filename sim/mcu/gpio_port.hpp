// Register model of one GPIO port: direction, digital enable, alternate function and pin control,
// pad settings, and the masked data register (address bits 9:2 select the pins a data access
// touches). Chips on the simulated board see the port from outside: they listen to pin level
// changes and may drive pins that the microcontroller leaves as inputs.
#pragma once

#include <cstdint>

#include "sim/core/pins.hpp"
#include "sim/core/registers.hpp"

namespace sim {

namespace gpio_reg {
inline constexpr std::uint32_t DATA_END = 0x400;  // 0x000..0x3FC: masked data aliases
inline constexpr std::uint32_t DIR = 0x400;
inline constexpr std::uint32_t IS = 0x404;
inline constexpr std::uint32_t IBE = 0x408;
inline constexpr std::uint32_t IEV = 0x40C;
inline constexpr std::uint32_t IM = 0x410;
inline constexpr std::uint32_t RIS = 0x414;
inline constexpr std::uint32_t MIS = 0x418;
inline constexpr std::uint32_t ICR = 0x41C;
inline constexpr std::uint32_t AFSEL = 0x420;
inline constexpr std::uint32_t DR2R = 0x500;
inline constexpr std::uint32_t DR4R = 0x504;
inline constexpr std::uint32_t DR8R = 0x508;
inline constexpr std::uint32_t ODR = 0x50C;
inline constexpr std::uint32_t PUR = 0x510;
inline constexpr std::uint32_t PDR = 0x514;
inline constexpr std::uint32_t SLR = 0x518;
inline constexpr std::uint32_t DEN = 0x51C;
inline constexpr std::uint32_t LOCK = 0x520;
inline constexpr std::uint32_t CR = 0x524;
inline constexpr std::uint32_t AMSEL = 0x528;
inline constexpr std::uint32_t PCTL = 0x52C;
inline constexpr std::uint32_t ADCCTL = 0x530;
inline constexpr std::uint32_t DMACTL = 0x534;
inline constexpr std::uint32_t LOCK_KEY = 0x4C4F434B;

inline constexpr auto kRegisters = declare_registers({
    // Output pins read back their latch, inputs the pin; address bits 9:2 mask the access.
    rw(0x000, "GPIODATA", 0, 0xFF).aliased(256).hooked(kReadWriteHook),
    rw(DIR, "GPIODIR", 0, 0xFF),
    rw(IS, "GPIOIS", 0, 0xFF),
    rw(IBE, "GPIOIBE", 0, 0xFF),
    rw(IEV, "GPIOIEV", 0, 0xFF),
    rw(IM, "GPIOIM", 0, 0xFF),
    // No pin raises an interrupt on this board: RIS stays as ICR leaves it.
    ro(RIS, "GPIORIS"),
    ro(MIS, "GPIOMIS").hooked(kReadHook),
    wo(ICR, "GPIOICR", 0xFF).hooked(kWriteHook),
    rw(AFSEL, "GPIOAFSEL", 0, 0xFF).hooked(kWriteHook),
    rw(DR2R, "GPIODR2R", 0xFF, 0xFF).hooked(kWriteHook),
    rw(DR4R, "GPIODR4R", 0, 0xFF).hooked(kWriteHook),
    rw(DR8R, "GPIODR8R", 0, 0xFF).hooked(kWriteHook),
    rw(ODR, "GPIOODR", 0, 0xFF),
    rw(PUR, "GPIOPUR", 0, 0xFF).hooked(kWriteHook),
    rw(PDR, "GPIOPDR", 0, 0xFF).hooked(kWriteHook),
    rw(SLR, "GPIOSLR", 0, 0xFF),
    rw(DEN, "GPIODEN", 0, 0xFF).hooked(kWriteHook),
    // Reads 1 while locked, 0 once the key was written.
    rw(LOCK, "GPIOLOCK", 1, 0x1).hooked(kWriteHook),
    rw(CR, "GPIOCR", 0xFF, 0xFF).hooked(kWriteHook),
    rw(AMSEL, "GPIOAMSEL", 0, 0xFF),
    rw(PCTL, "GPIOPCTL", 0, 0xFFFFFFFF),
    rw(ADCCTL, "GPIOADCCTL", 0, 0xFF),
    rw(DMACTL, "GPIODMACTL", 0, 0xFF),
});
}  // namespace gpio_reg

class GpioPort final : public RegisterModel<GpioPort, gpio_reg::kRegisters>, public Pins {
  public:
    explicit GpioPort(PortId id);

    void visit_state(StateArchive& archive) {
        visit_registers(archive);
        visit_pins(archive);
    }

    // The data aliases carry the display bus's traffic: their writes take the short way.
    void write(std::uint32_t offset, std::uint32_t value) override {
        if (offset < gpio_reg::DATA_END) {
            write_data(offset, value);
            return;
        }
        write_setting(offset, value);
    }

    // Pins the microcontroller drives as GPIO outputs (direction out, digital on, no alternate
    // function).
    std::uint8_t driven() const { return static_cast<std::uint8_t>(dir() & den() & ~afsel()); }

    // Register contents, for tests and inspection.
    std::uint8_t data() const { return latch(); }
    std::uint8_t dir() const { return byte(kDir); }
    std::uint8_t afsel() const { return byte(kAfsel); }
    std::uint8_t den() const { return byte(kDen); }
    std::uint8_t odr() const { return byte(kOdr); }
    std::uint8_t pur() const { return byte(kPur); }
    std::uint8_t pdr() const { return byte(kPdr); }
    std::uint8_t amsel() const { return byte(kAmsel); }
    std::uint32_t pctl() const { return reg(kPctl); }
    std::uint8_t drive_2ma() const { return byte(kDr2r); }
    std::uint8_t drive_4ma() const { return byte(kDr4r); }
    std::uint8_t drive_8ma() const { return byte(kDr8r); }

  private:
    friend class RegisterModel<GpioPort, gpio_reg::kRegisters>;
    static constexpr std::uint8_t kData = slot(0x000);
    static constexpr std::uint8_t kDir = slot(gpio_reg::DIR);
    static constexpr std::uint8_t kIm = slot(gpio_reg::IM);
    static constexpr std::uint8_t kRis = slot(gpio_reg::RIS);
    static constexpr std::uint8_t kIcr = slot(gpio_reg::ICR);
    static constexpr std::uint8_t kAfsel = slot(gpio_reg::AFSEL);
    static constexpr std::uint8_t kDr2r = slot(gpio_reg::DR2R);
    static constexpr std::uint8_t kDr4r = slot(gpio_reg::DR4R);
    static constexpr std::uint8_t kDr8r = slot(gpio_reg::DR8R);
    static constexpr std::uint8_t kOdr = slot(gpio_reg::ODR);
    static constexpr std::uint8_t kPur = slot(gpio_reg::PUR);
    static constexpr std::uint8_t kPdr = slot(gpio_reg::PDR);
    static constexpr std::uint8_t kDen = slot(gpio_reg::DEN);
    static constexpr std::uint8_t kLock = slot(gpio_reg::LOCK);
    static constexpr std::uint8_t kCr = slot(gpio_reg::CR);
    static constexpr std::uint8_t kAmsel = slot(gpio_reg::AMSEL);
    static constexpr std::uint8_t kPctl = slot(gpio_reg::PCTL);

    std::uint8_t byte(std::uint8_t slot_index) const {
        return static_cast<std::uint8_t>(reg(slot_index) & 0xFF);
    }
    void write_data(std::uint32_t offset, std::uint32_t value) { write_data_window(offset, value); }
    // A write to a register other than the data aliases.
    [[gnu::noinline]] void write_setting(std::uint32_t offset, std::uint32_t value);
    std::uint32_t read_hook(std::uint8_t slot, std::uint32_t offset);
    void write_hook(std::uint8_t slot, std::uint32_t offset, std::uint32_t value);
    // After a change of direction, digital enable, alternate function or pull-up: the pins the
    // port drives and pulls up, and so their levels.
    void settings_changed() { set_port_drive(driven(), pur()); }
};

}  // namespace sim
