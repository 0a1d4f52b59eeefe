// Register model of one GPIO port: direction, digital enable, alternate function and pin control,
// pad settings, and the masked data register (address bits 9:2 select the pins a data access
// touches). Chips on the simulated board see the port from outside: they listen to pin level
// changes and may drive pins that the microcontroller leaves as inputs.
#pragma once

#include <concepts>
#include <cstdint>
#include <vector>

#include "sim/peripheral.hpp"

namespace sim {

enum class PortId : std::uint8_t { A, B, C, D, E, F, G, H, J, K };

const char* port_letter(PortId port);

class PinListener {
  public:
    virtual ~PinListener() = default;
    // Called after a change of the levels on `port`; `before` and `after` hold all eight pins.
    virtual void pins_changed(PortId port, std::uint8_t before, std::uint8_t after) = 0;
};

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
}  // namespace gpio_reg

class GpioPort final : public Peripheral {
  public:
    explicit GpioPort(PortId id);

    PortId id() const { return id_; }

    std::uint32_t read(std::uint32_t offset) override;
    // The data aliases carry the bus traffic: their writes take the short way, inline where the bus
    // knows the port (Bus::map of a GpioPort).
    void write(std::uint32_t offset, std::uint32_t value) override {
        if (offset < gpio_reg::DATA_END) {
            const auto mask = static_cast<std::uint8_t>((offset >> 2) & 0xFF);
            data_ = static_cast<std::uint8_t>((data_ & ~mask) | (value & mask));
            update_levels();
            return;
        }
        write_setting(offset, value);
    }

    // Level on each pin as a chip on the board sees it: the output latch where the microcontroller
    // drives the pin as GPIO output, else what an external chip drives, else the pad's pull.
    std::uint8_t levels() const { return levels_; }
    // Pins the microcontroller drives as GPIO outputs (direction out, digital on, no alternate
    // function).
    std::uint8_t driven() const { return static_cast<std::uint8_t>(dir_ & den_ & ~afsel_); }

    // A chip on the board drives the pins in `mask` to `levels` (mask 0 releases every pin).
    void drive_external(std::uint8_t mask, std::uint8_t levels);

    // `listener` hears of a change of the levels when one of the pins in `watched` changed (all
    // eight pins by default), in the order the listeners were added.
    void add_listener(PinListener& listener, std::uint8_t watched = 0xFF) {
        add_listening(Listening{&notify_as<PinListener>, &listener, watched});
    }
    // The same for a listener whose class is known here: a final class's pins_changed is then
    // called without a look into its virtual table (the display controller hears of two register
    // accesses in three of a fill).
    template <std::derived_from<PinListener> Listener>
    void add_listener(Listener& listener, std::uint8_t watched = 0xFF) {
        add_listening(Listening{&notify_as<Listener>, &listener, watched});
    }
    void remove_listener(PinListener& listener);

    // Register contents, for tests and inspection.
    std::uint8_t data() const { return data_; }
    std::uint8_t dir() const { return dir_; }
    std::uint8_t afsel() const { return afsel_; }
    std::uint8_t den() const { return den_; }
    std::uint8_t odr() const { return odr_; }
    std::uint8_t pur() const { return pur_; }
    std::uint8_t pdr() const { return pdr_; }
    std::uint8_t amsel() const { return amsel_; }
    std::uint32_t pctl() const { return pctl_; }
    std::uint8_t drive_2ma() const { return dr2r_; }
    std::uint8_t drive_4ma() const { return dr4r_; }
    std::uint8_t drive_8ma() const { return dr8r_; }

  private:
    // Recomputes what decides the levels besides the output latch, after a change of direction,
    // digital enable, alternate function, pull-up or what a chip drives; then the levels.
    void settings_changed() {
        own_ = driven();
        const auto outside = static_cast<std::uint8_t>(external_mask_ & ~own_);
        const auto pulled = static_cast<std::uint8_t>(pur_ & ~own_ & ~outside);
        not_latched_ = static_cast<std::uint8_t>((external_levels_ & outside) | pulled);
        update_levels();
    }
    // The levels: the output latch where the port drives the pin, the rest as settled above; the
    // listeners that watch a pin that changed hear of it.
    void update_levels() {
        const auto next = static_cast<std::uint8_t>((data_ & own_) | not_latched_);
        if (next == levels_) {
            return;
        }
        const std::uint8_t before = levels_;
        levels_ = next;
        const auto changed = static_cast<std::uint8_t>(before ^ next);
        if ((changed & watched_by_any_) == 0) {
            return;
        }
        for (const Listening& listening : listeners_) {
            if ((changed & listening.watched) != 0) {
                listening.notify(*listening.listener, id_, before, next);
            }
        }
    }
    // A write to a register other than the data aliases.
    [[gnu::noinline]] void write_setting(std::uint32_t offset, std::uint32_t value);

    PortId id_;
    std::uint8_t data_ = 0;
    std::uint8_t dir_ = 0;
    std::uint8_t is_ = 0, ibe_ = 0, iev_ = 0, im_ = 0, ris_ = 0;
    std::uint8_t afsel_ = 0;
    std::uint8_t dr2r_ = 0xFF, dr4r_ = 0, dr8r_ = 0;
    std::uint8_t odr_ = 0, pur_ = 0, pdr_ = 0, slr_ = 0, den_ = 0;
    bool unlocked_ = false;
    std::uint8_t cr_ = 0xFF;
    std::uint8_t amsel_ = 0;
    std::uint32_t pctl_ = 0;
    std::uint8_t adcctl_ = 0, dmactl_ = 0;

    std::uint8_t external_mask_ = 0;
    std::uint8_t external_levels_ = 0;
    std::uint8_t levels_ = 0;
    std::uint8_t own_ = 0;          // driven(), kept
    std::uint8_t not_latched_ = 0;  // the levels of the pins the port does not drive
    using Notify = void (*)(PinListener&, PortId, std::uint8_t, std::uint8_t);
    struct Listening {
        Notify notify;
        PinListener* listener;
        std::uint8_t watched;
    };
    template <typename Listener>
    static void notify_as(PinListener& listener, PortId port, std::uint8_t before,
                          std::uint8_t after) {
        static_cast<Listener&>(listener).pins_changed(port, before, after);
    }
    void add_listening(Listening listening);
    std::vector<Listening> listeners_;
    std::uint8_t watched_by_any_ = 0;  // the union of the listeners' watched pins
};

}  // namespace sim
