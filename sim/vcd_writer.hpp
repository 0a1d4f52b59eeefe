// Records the display bus (PG0..PG7, PK0..PK3, PA6) as a Value Change Dump that waveform viewers
// and logic-analyser software open: one 1-bit wire per pin, time in nanoseconds of virtual time.
// The dump is streamed to its file through a buffer, so a long run costs disk space, not memory.
//
// The ports keep a plain pointer to their listeners and cannot forget one: the writer must stay
// alive for as long as the ports it listens to change pins (in practice: as long as the board).
// After close() it ignores every further change.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "sim/clock.hpp"
#include "sim/gpio_port.hpp"

namespace sim {

class VcdWriter final : public PinListener {
  public:
    // Opens `path` (creating missing parent folders), writes the header and the levels the pins
    // hold now, and registers the writer on the three ports. Returns nullptr with a message in
    // `error` (if given) when the file cannot be created.
    static std::unique_ptr<VcdWriter> open(const std::string& path, Clock& clock, GpioPort& data,
                                           GpioPort& control, GpioPort& reset, std::string* error);

    ~VcdWriter() override;
    VcdWriter(const VcdWriter&) = delete;
    VcdWriter& operator=(const VcdWriter&) = delete;

    void pins_changed(PortId port, std::uint8_t before, std::uint8_t after) override;

    // Writes what is still pending and closes the file. Returns false with a message in `error` (if
    // given) when any write failed; later calls return the same result.
    bool close(std::string* error = nullptr);

    // Value changes written so far (one per pin and time), for reports.
    std::uint64_t changes_written() const { return changes_written_; }

    static constexpr int kWireCount = 13;

  private:
    VcdWriter(std::FILE* file, std::string path, Clock& clock, GpioPort& data, GpioPort& control,
              GpioPort& reset);

    // The 13 wires as bits of one word: PG0..PG7 = bits 0..7, PK0..PK3 = bits 8..11, PA6 = bit 12.
    std::uint16_t wires_now() const;
    void write_header();
    void flush_pending();
    void append(const char* text, std::size_t length);
    void append(const std::string& text) { append(text.data(), text.size()); }
    void drain();

    std::FILE* file_;
    std::string path_;
    Clock& clock_;
    GpioPort& data_;
    GpioPort& control_;
    GpioPort& reset_;
    std::string buffer_;
    bool open_ = true;
    bool failed_ = false;
    std::string failure_;
    std::uint64_t pending_time_ = 0;  // ns of the changes not yet written
    std::uint16_t pending_ = 0;       // the wires' levels at pending_time_
    std::uint16_t written_ = 0;       // the wires' levels as the file states them
    std::uint64_t changes_written_ = 0;
};

}  // namespace sim
