#include "sim/core/pins.hpp"

namespace sim {

const char* port_letter(PortId port) {
    static constexpr const char* kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "J", "K"};
    return kLetters[static_cast<int>(port)];
}

void Pins::add_listening(Listening listening) {
    listeners_.push_back(listening);
    watched_by_any_ = static_cast<std::uint8_t>(watched_by_any_ | listening.watched);
}

void Pins::remove_listener(PinListener& listener) {
    std::erase_if(listeners_, [&listener](const Listening& listening) {
        return listening.listener == &listener;
    });
    watched_by_any_ = 0;
    for (const Listening& listening : listeners_) {
        // cppcheck-suppress useStlAlgorithm ; a loop reads better than accumulate over an OR
        watched_by_any_ = static_cast<std::uint8_t>(watched_by_any_ | listening.watched);
    }
}

}  // namespace sim
