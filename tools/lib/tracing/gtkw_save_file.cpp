#include "tools/lib/tracing/gtkw_save_file.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "sim/core/replacement_file.hpp"

namespace tracing {

namespace {

namespace fs = std::filesystem;

// GTKWave's trace flags: a group's opening and closing lines, a wire in binary, a vector in
// hexadecimal (both right-justified).
constexpr const char* kGroupBegin = "@800200\n";
constexpr const char* kGroupEnd = "@1000200\n";
constexpr const char* kBinary = "@28\n";
constexpr const char* kHexadecimal = "@22\n";

constexpr sim::WireSet kDisplayData = 0xFF;  // PG0..PG7, the first eight wires

// The window and pane sizes the save file sets, in pixels, and the width they leave for the waves
// (measured in GTKWave 3.3 under Xvfb: 720 pixels; a little less is assumed so that the end of
// the dump stays in view).
constexpr const char* kWindowSize = "[size] 1200 700\n[sst_width] 200\n[signals_width] 180\n";
constexpr double kWavePixels = 700.0;
// GTKWave's zoom z shows 2^-z / 200 time units per pixel (its 200 pixels a frame).
constexpr double kPixelsPerFrame = 200.0;
// Named markers the zoom line lists after the marker, none set.
constexpr int kNamedMarkers = 26;

// The zoom line that fits `view` into the wave pane: "*Z MARKER NAMED...", no marker set.
std::string gtkw_zoom_line(GtkwView view) {
    if (view.end_ns <= view.start_ns) {
        return "";
    }
    const double span = static_cast<double>(view.end_ns - view.start_ns);
    const double zoom = -std::log2(span * kPixelsPerFrame / kWavePixels);
    char text[48];
    std::snprintf(text, sizeof text, "*%.6f -1", zoom);
    std::string line = text;
    for (int m = 0; m < kNamedMarkers; ++m) {
        line += " -1";
    }
    return line + "\n";
}

std::string gtkw_absolute_path(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

std::string gtkw_quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

std::string gtkw_save_text(const std::string& vcd_path, const std::string& gtkw_path,
                           sim::WireSet wires, GtkwView view) {
    std::string text = "[*] opterm board trace: one group per bus\n";
    text += "[dumpfile] " + gtkw_quoted(gtkw_absolute_path(vcd_path)) + "\n";
    text += "[savefile] " + gtkw_quoted(gtkw_absolute_path(gtkw_path)) + "\n";
    text += kWindowSize;
    text += "[timestart] " + std::to_string(view.start_ns) + "\n";
    text += gtkw_zoom_line(view);
    const auto groups = sim::wire_groups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (sim::wires_declared_in(g, wires) != 0) {
            text += "[treeopen] " + std::string(groups[g].scope) + ".\n";
        }
    }
    text += "[sst_expanded] 1\n";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const sim::WireSet shown = sim::wires_declared_in(g, wires);
        if (shown == 0) {
            continue;
        }
        const std::string scope = std::string(groups[g].scope) + ".";
        text += kGroupBegin + std::string("-") + groups[g].name + "\n";
        if ((shown & kDisplayData) == kDisplayData) {
            // The data byte, most significant line first, as GTKWave joins wires into a vector.
            text += kHexadecimal + ("#{" + scope + "PG[7:0]}");
            for (int w = 7; w >= 0; --w) {
                text += " " + scope + sim::wire_name(static_cast<sim::Wire>(w)).signal;
            }
            text += "\n";
        }
        text += kBinary;
        for (int w = 0; w < sim::kWireCount; ++w) {
            if ((shown & sim::wire_bit(static_cast<sim::Wire>(w))) != 0) {
                text += scope + sim::wire_name(static_cast<sim::Wire>(w)).signal + "\n";
            }
        }
        text += kGroupEnd + std::string("-") + groups[g].name + "\n";
    }
    return text;
}

bool write_gtkw_save_file(const std::string& gtkw_path, const std::string& vcd_path,
                          sim::WireSet wires, GtkwView view, std::string& error) {
    const fs::path parent = fs::path(gtkw_path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) {
            error = "cannot create folder " + parent.string() + ": " + ec.message();
            return false;
        }
    }
    const std::string text = gtkw_save_text(vcd_path, gtkw_path, wires, view);
    // Whole or not at all, as the trace it opens.
    sim::ReplacementFile file;
    error = file.open(gtkw_path);
    if (error.empty()) {
        error = file.write(text);
    }
    if (error.empty()) {
        error = file.commit();
    }
    return error.empty();
}

}  // namespace tracing
