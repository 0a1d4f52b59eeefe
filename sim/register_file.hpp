// A plain register model: every word written reads back. It stands in for a module whose behaviour
// the board does not model yet, so that its set-up is recorded rather than lost as an unmapped
// access.
#pragma once

#include <cstdint>
#include <map>

#include "sim/peripheral.hpp"

namespace sim {

class RegisterFile final : public Peripheral {
  public:
    std::uint32_t read(std::uint32_t offset) override {
        auto it = words_.find(offset);
        return it == words_.end() ? 0 : it->second;
    }
    void write(std::uint32_t offset, std::uint32_t value) override { words_[offset] = value; }

    // Last value written at `offset` (0 if never written).
    std::uint32_t word(std::uint32_t offset) const {
        auto it = words_.find(offset);
        return it == words_.end() ? 0 : it->second;
    }

  private:
    std::map<std::uint32_t, std::uint32_t> words_;
};

}  // namespace sim
