// The eight pins of a port as the chips on the board see them: their levels, which follow what the
// microcontroller's port latches and drives, what a chip drives and the pads' pull-ups, and the
// listeners that hear of a change. The port's registers (sim/mcu/gpio_port.hpp) set the
// microcontroller's side; chips see only this.
#pragma once

#include <concepts>
#include <cstdint>
#include <vector>

#include "sim/core/state_archive.hpp"

namespace sim {

enum class PortId : std::uint8_t { A, B, C, D, E, F, G, H, J, K };

const char* port_letter(PortId port);

class PinListener {
  public:
    virtual ~PinListener() = default;
    // Called after a change of the levels on `port`; `before` and `after` hold all eight pins.
    virtual void pins_changed(PortId port, std::uint8_t before, std::uint8_t after) = 0;
};

class Pins {
  public:
    explicit Pins(PortId id) : id_(id) {}
    Pins(const Pins&) = delete;
    Pins& operator=(const Pins&) = delete;

    PortId id() const { return id_; }

    // Level on each pin as a chip on the board sees it: the output latch where the microcontroller
    // drives the pin as GPIO output, else what an external chip drives, else the pad's pull.
    std::uint8_t levels() const { return levels_; }

    // A chip on the board drives the pins in `mask` to `levels` (mask 0 releases every pin).
    void drive_external(std::uint8_t mask, std::uint8_t levels) {
        external_mask_ = mask;
        external_levels_ = static_cast<std::uint8_t>(levels & mask);
        settle();
    }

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

    // The levels and what decides them. A restore tells no listener: what they made of the levels
    // comes back with their own state.
    void visit_pins(StateArchive& archive) {
        archive.values(latch_, own_, pull_ups_, external_mask_, external_levels_, levels_,
                       not_latched_);
    }

    // The port's masked data window, offsets 0x000..0x3FC of its registers: address bits 9:2 of
    // `offset` choose the pins a write changes in the output latch. The bus writes it here inline
    // (Bus::map with the pins), since it carries the display bus's traffic.
    static constexpr std::uint32_t kDataWindowEnd = 0x400;
    void write_data_window(std::uint32_t offset, std::uint32_t value) {
        const auto mask = static_cast<std::uint8_t>((offset >> 2) & 0xFF);
        set_latch(static_cast<std::uint8_t>((latch_ & ~mask) | (value & mask)));
    }

  protected:
    ~Pins() = default;

    // The microcontroller's side. The output latch:
    std::uint8_t latch() const { return latch_; }
    void set_latch(std::uint8_t latch) {
        latch_ = latch;
        update_levels();
    }
    // The pins the port drives as GPIO outputs, and those its pads pull up.
    void set_port_drive(std::uint8_t driven, std::uint8_t pull_ups) {
        own_ = driven;
        pull_ups_ = pull_ups;
        settle();
    }

  private:
    // Recomputes what decides the levels besides the output latch, after a change of what the
    // port drives, its pull-ups or what a chip drives; then the levels.
    void settle() {
        const auto outside = static_cast<std::uint8_t>(external_mask_ & ~own_);
        const auto pulled = static_cast<std::uint8_t>(pull_ups_ & ~own_ & ~outside);
        not_latched_ = static_cast<std::uint8_t>((external_levels_ & outside) | pulled);
        update_levels();
    }
    // The levels: the output latch where the port drives the pin, the rest as settled above; the
    // listeners that watch a pin that changed hear of it.
    void update_levels() {
        const auto next = static_cast<std::uint8_t>((latch_ & own_) | not_latched_);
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

    PortId id_;
    std::uint8_t latch_ = 0;
    std::uint8_t own_ = 0;
    std::uint8_t pull_ups_ = 0;
    std::uint8_t external_mask_ = 0;
    std::uint8_t external_levels_ = 0;
    std::uint8_t levels_ = 0;
    std::uint8_t not_latched_ = 0;  // the levels of the pins the port does not drive
    std::vector<Listening> listeners_;
    std::uint8_t watched_by_any_ = 0;  // the union of the listeners' watched pins
};

}  // namespace sim
