// A reader of Value Change Dump text as waveform viewers read it, independent of the writer: the
// declared 1-bit wires by name, and each wire's level changes with their times. With small
// decoders of the buses (I2C, SPI mode 0, UART 8N1, the display bus) that work from pin levels
// alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

struct VcdChange {
    std::uint64_t time;
    bool level;
};

struct VcdTrace {
    std::map<std::string, std::string> code_of;                // wire name -> identifier code
    std::map<std::string, std::vector<VcdChange>> changes_of;  // identifier code -> changes
    std::uint64_t start = 0;                                   // time of the $dumpvars
    std::uint64_t end = 0;                                     // the last time stamp

    bool has(const std::string& name) const { return code_of.count(name) != 0; }
    const std::vector<VcdChange>& changes(const std::string& name) const {
        static const std::vector<VcdChange> none;
        const auto code = code_of.find(name);
        if (code == code_of.end()) {
            return none;
        }
        const auto found = changes_of.find(code->second);
        return found == changes_of.end() ? none : found->second;
    }
    // The level after every change at or before `time`.
    bool level_at(const std::string& name, std::uint64_t time) const {
        bool level = false;
        for (const VcdChange& change : changes(name)) {
            if (change.time > time) {
                break;
            }
            level = change.level;
        }
        return level;
    }
    // Every time at which one of `names` changes, in order.
    std::vector<std::uint64_t> times_of(const std::vector<std::string>& names) const {
        std::set<std::uint64_t> times;
        for (const std::string& name : names) {
            for (const VcdChange& change : changes(name)) {
                times.insert(change.time);
            }
        }
        return {times.begin(), times.end()};
    }
};

inline VcdTrace read_vcd(const std::string& text) {
    VcdTrace trace;
    std::istringstream in(text);
    std::string word;
    std::uint64_t now = 0;
    while (in >> word) {
        if (word == "$var") {
            std::string type, width, code, name, end;
            in >> type >> width >> code >> name >> end;
            trace.code_of[name] = code;
        } else if (word == "$dumpvars") {
            trace.start = now;
        } else if (word[0] == '$') {
            if (word != "$end" && word != "$dumpvars" && word != "$enddefinitions" &&
                word != "$upscope") {
                // Skip the section's words up to its $end ($scope, $comment, ...).
                while (word != "$end" && in >> word) {
                }
            }
        } else if (word[0] == '#') {
            now = std::stoull(word.substr(1));
            trace.end = now;
        } else if (word[0] == '0' || word[0] == '1') {
            auto& changes = trace.changes_of[word.substr(1)];
            changes.push_back({now, word[0] == '1'});
        }
    }
    return trace;
}

// I2C from the clock and data wires: "S" (START), "Sr" (repeated START), "P" (STOP) and each byte
// as two upper-case hex digits followed by '+' (acknowledged: data low in the ninth bit) or '-'.
inline std::vector<std::string> decode_i2c(const VcdTrace& trace, const std::string& scl,
                                           const std::string& sda) {
    std::vector<std::string> tokens;
    bool clock = trace.level_at(scl, trace.start);
    bool data = trace.level_at(sda, trace.start);
    bool in_transfer = false;
    unsigned bits = 0;
    unsigned value = 0;
    for (const std::uint64_t time : trace.times_of({scl, sda})) {
        const bool next_clock = trace.level_at(scl, time);
        const bool next_data = trace.level_at(sda, time);
        if (clock && next_clock && data != next_data) {
            if (!next_data) {
                tokens.push_back(in_transfer ? "Sr" : "S");
                in_transfer = true;
            } else {
                tokens.push_back("P");
                in_transfer = false;
            }
            bits = 0;
            value = 0;
        } else if (!clock && next_clock && in_transfer) {
            if (bits < 8) {
                value = (value << 1) | (next_data ? 1u : 0u);
                ++bits;
            } else {
                static const char* const kHex = "0123456789ABCDEF";
                tokens.push_back(std::string{kHex[value >> 4], kHex[value & 0xF]} +
                                 (next_data ? '-' : '+'));
                bits = 0;
                value = 0;
            }
        }
        clock = next_clock;
        data = next_data;
    }
    return tokens;
}

// SPI mode 0 (bits sampled on the clock's rising edge, most significant first): each selection
// of the chip by `select` (low) with the bytes on the transmit and receive wires.
struct SpiSelection {
    std::vector<std::uint8_t> sent;
    std::vector<std::uint8_t> received;
};
inline std::vector<SpiSelection> decode_spi(const VcdTrace& trace, const std::string& clock_wire,
                                            const std::string& transmit, const std::string& receive,
                                            const std::string& select) {
    std::vector<SpiSelection> selections;
    bool clock = trace.level_at(clock_wire, trace.start);
    bool selected = !trace.level_at(select, trace.start);
    unsigned bits = 0;
    unsigned out = 0;
    unsigned in = 0;
    if (selected) {
        selections.emplace_back();
    }
    for (const std::uint64_t time : trace.times_of({clock_wire, select})) {
        const bool next_selected = !trace.level_at(select, time);
        const bool next_clock = trace.level_at(clock_wire, time);
        if (next_selected && !selected) {
            selections.emplace_back();
            bits = 0;
        }
        if (next_selected && !clock && next_clock) {
            out = (out << 1) | (trace.level_at(transmit, time) ? 1u : 0u);
            in = (in << 1) | (trace.level_at(receive, time) ? 1u : 0u);
            if (++bits == 8) {
                selections.back().sent.push_back(static_cast<std::uint8_t>(out));
                selections.back().received.push_back(static_cast<std::uint8_t>(in));
                bits = 0;
            }
        }
        selected = next_selected;
        clock = next_clock;
    }
    return selections;
}

// The display bus (scope display_bus): each byte the controller latches on a rising edge of the
// write strobe PK0 from PG0..PG7, marked as an address byte when PK2 is low.
struct DisplayBusByte {
    bool address = false;
    std::uint8_t value = 0;
};
inline std::vector<DisplayBusByte> decode_display_bus(const VcdTrace& trace) {
    std::vector<DisplayBusByte> bytes;
    bool strobe = trace.level_at("PK0", trace.start);
    for (const VcdChange& change : trace.changes("PK0")) {
        if (change.time > trace.start && !strobe && change.level) {
            DisplayBusByte byte;
            byte.address = !trace.level_at("PK2", change.time);
            for (unsigned bit = 0; bit < 8; ++bit) {
                if (trace.level_at("PG" + std::to_string(bit), change.time)) {
                    byte.value = static_cast<std::uint8_t>(byte.value | 1u << bit);
                }
            }
            bytes.push_back(byte);
        }
        strobe = change.level;
    }
    return bytes;
}

// UART 8N1 at `baud` from one line: the bytes whose frames end with a stop bit (high).
inline std::vector<std::uint8_t> decode_uart(const VcdTrace& trace, const std::string& line,
                                             double baud) {
    const double bit_ns = 1e9 / baud;
    std::vector<std::uint8_t> bytes;
    std::uint64_t ready = trace.start;  // the next start bit is looked for from here
    for (const VcdChange& change : trace.changes(line)) {
        if (change.level || change.time < ready) {
            continue;
        }
        auto sample = [&](double bits) {
            return trace.level_at(line, change.time + static_cast<std::uint64_t>(bits * bit_ns));
        };
        unsigned value = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            value |= (sample(1.5 + bit) ? 1u : 0u) << bit;
        }
        if (sample(9.5)) {
            bytes.push_back(static_cast<std::uint8_t>(value));
        }
        ready = change.time + static_cast<std::uint64_t>(9.5 * bit_ns);
    }
    return bytes;
}

}  // namespace test_support
