// A register model on the simulated board's bus: word reads and writes at an offset from its base.
#pragma once

#include <cstdint>

namespace sim {

class Peripheral {
  public:
    virtual ~Peripheral() = default;
    virtual std::uint32_t read(std::uint32_t offset) = 0;
    virtual void write(std::uint32_t offset, std::uint32_t value) = 0;
};

}  // namespace sim
