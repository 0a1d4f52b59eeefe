#include "sim/vcd_writer.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace sim {

namespace {

constexpr std::size_t kBufferLimit = 1 << 16;

// Wire names in bit order of VcdWriter::wires_now(); each wire's identifier code is '!' + its
// index.
constexpr const char* kWireNames[VcdWriter::kWireCount] = {
    "PG0", "PG1", "PG2", "PG3", "PG4", "PG5", "PG6", "PG7", "PK0", "PK1", "PK2", "PK3", "PA6"};

constexpr char identifier(int wire) {
    return static_cast<char>('!' + wire);
}

constexpr std::uint8_t kControlPins = 0x0F;  // PK0..PK3
constexpr std::uint8_t kResetPin = 0x40;     // PA6

}  // namespace

std::unique_ptr<VcdWriter> VcdWriter::open(const std::string& path, Clock& clock, GpioPort& data,
                                           GpioPort& control, GpioPort& reset, std::string* error) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) {
            if (error != nullptr) {
                *error = "cannot create folder " + parent.string() + ": " + ec.message();
            }
            return nullptr;
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        if (error != nullptr) {
            *error = "cannot open " + path + " for writing: " + std::strerror(errno);
        }
        return nullptr;
    }
    std::unique_ptr<VcdWriter> writer(new VcdWriter(file, path, clock, data, control, reset));
    writer->write_header();
    if (error != nullptr) {
        error->clear();
    }
    return writer;
}

VcdWriter::VcdWriter(std::FILE* file, std::string path, Clock& clock, GpioPort& data,
                     GpioPort& control, GpioPort& reset)
    : file_(file),
      path_(std::move(path)),
      clock_(clock),
      data_(data),
      control_(control),
      reset_(reset) {
    buffer_.reserve(kBufferLimit + 256);
    data_.add_listener(*this);
    control_.add_listener(*this);
    reset_.add_listener(*this);
}

VcdWriter::~VcdWriter() {
    close();
    data_.remove_listener(*this);
    control_.remove_listener(*this);
    reset_.remove_listener(*this);
}

std::uint16_t VcdWriter::wires_now() const {
    return static_cast<std::uint16_t>(data_.levels() | ((control_.levels() & kControlPins) << 8) |
                                      ((reset_.levels() & kResetPin) != 0 ? 1u << 12 : 0u));
}

void VcdWriter::write_header() {
    append(
        "$date\n\tvirtual time from board power-up\n$end\n"
        "$version\n\topterm-sim display bus trace\n$end\n"
        "$comment\n\tPG0..PG7 data, PK0 write strobe, PK1 read strobe, PK2 address/data select, "
        "PK3 chip select, PA6 reset (strobes, chip select and reset active low)\n$end\n"
        "$timescale 1ns $end\n"
        "$scope module display_bus $end\n");
    for (int wire = 0; wire < kWireCount; ++wire) {
        append(std::string("$var wire 1 ") + identifier(wire) + ' ' + kWireNames[wire] + " $end\n");
    }
    append("$upscope $end\n$enddefinitions $end\n");

    pending_time_ = Clock::nanoseconds(clock_.now());
    pending_ = wires_now();
    written_ = pending_;
    append("#" + std::to_string(pending_time_) + "\n$dumpvars\n");
    for (int wire = 0; wire < kWireCount; ++wire) {
        const char line[] = {((pending_ >> wire) & 1u) != 0 ? '1' : '0', identifier(wire), '\n'};
        append(line, sizeof line);
    }
    append("$end\n");
}

void VcdWriter::pins_changed(PortId, std::uint8_t, std::uint8_t) {
    if (!open_) {
        return;
    }
    // Changes at one time are gathered and written together once time moves on, so every time
    // stamp appears once and only the net change of each wire is written.
    const std::uint64_t now = Clock::nanoseconds(clock_.now());
    if (now != pending_time_) {
        flush_pending();
        pending_time_ = now;
    }
    pending_ = wires_now();
}

void VcdWriter::flush_pending() {
    const auto changed = static_cast<std::uint16_t>(pending_ ^ written_);
    if (changed == 0) {
        return;
    }
    char line[32];
    const int length =
        std::snprintf(line, sizeof line, "#%llu\n", static_cast<unsigned long long>(pending_time_));
    append(line, static_cast<std::size_t>(length));
    for (int wire = 0; wire < kWireCount; ++wire) {
        if (((changed >> wire) & 1u) != 0) {
            const char change[] = {((pending_ >> wire) & 1u) != 0 ? '1' : '0', identifier(wire),
                                   '\n'};
            append(change, sizeof change);
            ++changes_written_;
        }
    }
    written_ = pending_;
}

void VcdWriter::append(const char* text, std::size_t length) {
    buffer_.append(text, length);
    if (buffer_.size() >= kBufferLimit) {
        drain();
    }
}

void VcdWriter::drain() {
    if (buffer_.empty()) {
        return;
    }
    if (!failed_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
        failed_ = true;
        failure_ = "cannot write " + path_ + ": " + std::strerror(errno);
    }
    buffer_.clear();
}

bool VcdWriter::close(std::string* error) {
    if (open_) {
        open_ = false;
        flush_pending();
        drain();
        if (std::fclose(file_) != 0 && !failed_) {
            failed_ = true;
            failure_ = "cannot finish writing " + path_ + ": " + std::strerror(errno);
        }
        file_ = nullptr;
    }
    if (error != nullptr) {
        *error = failure_;
    }
    return !failed_;
}

}  // namespace sim
