// The board's pins by name and the edges each has made since the watch began: "PD1" (any pin of a
// port on the board) or its wire's name in a trace ("PD1_CS_FRAM").
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "sim/board/board.hpp"
#include "sim/core/pins.hpp"

namespace bench {

struct PinRef {
    sim::PortId port;
    std::uint8_t bit;
};

// The pin `name` names on the board; BenchError BadName otherwise.
PinRef find_pin(std::string_view name);

enum class Edge { Rising, Falling, Both };

class PinWatch final : public sim::PinListener {
  public:
    explicit PinWatch(sim::Board& board);
    ~PinWatch() override;
    PinWatch(const PinWatch&) = delete;
    PinWatch& operator=(const PinWatch&) = delete;

    // The pin's level now: 0 or 1.
    int level(PinRef pin) const;
    // Edges of that kind since the watch began.
    std::uint64_t edges(PinRef pin, Edge edge) const;

    void pins_changed(sim::PortId port, std::uint8_t before, std::uint8_t after) override;

  private:
    static constexpr std::size_t kPorts = 10;  // PortId A .. K
    sim::Board& board_;
    std::array<std::array<std::uint64_t, 8>, kPorts> rising_{};
    std::array<std::array<std::uint64_t, 8>, kPorts> falling_{};
};

}  // namespace bench
