// The fuzzer's bytes as what a serial memory sees on its SPI bus: its chip select falling and
// rising, frames while it is selected, and time passing. Each byte is one step: 0xFE moves the chip
// select (selects a deselected chip, deselects a selected one), 0xFF lets the next byte x 64
// processor cycles pass, 0xFD sends the next byte as a frame whatever it is, and any other byte is
// a frame of its own. A frame while the chip is deselected goes to no chip and is left out, as the
// bus does. The stream ends with the chip deselected.
#pragma once

#include <cstdint>
#include <optional>

#include "fuzz/byte_reader.hpp"

namespace fuzz {

struct SpiStep {
    enum class Kind { Select, Deselect, Frame, Wait };
    Kind kind;
    std::uint8_t byte = 0;     // the frame's byte
    std::uint32_t cycles = 0;  // the wait's length
};

class SpiStream {
  public:
    explicit SpiStream(ByteReader& in) : in_(in) {}

    std::optional<SpiStep> next() {
        for (;;) {
            if (in_.empty()) {
                if (selected_) {
                    selected_ = false;
                    return SpiStep{SpiStep::Kind::Deselect};
                }
                return std::nullopt;
            }
            const std::uint8_t b = in_.byte();
            if (b == kChipSelect) {
                selected_ = !selected_;
                return SpiStep{selected_ ? SpiStep::Kind::Select : SpiStep::Kind::Deselect};
            }
            if (b == kWait) {
                return SpiStep{SpiStep::Kind::Wait, 0, std::uint32_t{in_.byte()} * 64};
            }
            const std::uint8_t frame = b == kLiteral ? in_.byte() : b;
            if (selected_) {
                return SpiStep{SpiStep::Kind::Frame, frame};
            }
        }
    }

  private:
    static constexpr std::uint8_t kLiteral = 0xFD;
    static constexpr std::uint8_t kChipSelect = 0xFE;
    static constexpr std::uint8_t kWait = 0xFF;

    ByteReader& in_;
    bool selected_ = false;
};

}  // namespace fuzz
