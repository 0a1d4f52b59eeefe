#include "tools/lib/tracing/trace_options.hpp"

#include <cmath>
#include <cstdio>

#include "tools/lib/command_line/option_value.hpp"

namespace tracing {

namespace {

constexpr double kLatestTraceSecond = 86400.0;

// A number of seconds from 0 up to a simulated day.
std::optional<double> parse_trace_seconds(const std::string& text) {
    return command_line::parse_number_within(text, 0.0, kLatestTraceSecond);
}

std::string group_names() {
    std::string names;
    for (const sim::WireGroup& group : sim::wire_groups()) {
        names += (names.empty() ? "" : ", ") + std::string(group.name);
    }
    return names;
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::uint64_t ns_of_seconds(double seconds) {
    return static_cast<std::uint64_t>(std::llround(seconds * 1e9));
}

}  // namespace

std::optional<sim::WireSet> parse_trace_groups(const std::string& text, std::string& error) {
    sim::WireSet wires = 0;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = text.find(',', begin);
        const std::string name =
            text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        const auto named = sim::wires_named(name);
        if (!named) {
            error = "--trace: no group or pin '" + name + "' (groups: " + group_names() +
                    "; or pins such as PE4)";
            return std::nullopt;
        }
        wires |= *named;
        if (comma == std::string::npos) {
            return wires;
        }
        begin = comma + 1;
    }
}

bool take_trace_option(const command_line::Args& args, std::size_t& i, TraceChoice& choice,
                       bool& matched, std::string& error) {
    const std::string& arg = args[i];
    matched = arg == "--trace" || arg == "--trace-from" || arg == "--trace-to" || arg == "--gtkw";
    if (!matched) {
        return true;
    }
    std::string text;
    if (!command_line::take_option_value(args, i, "a value", text, error)) {
        return false;
    }
    if (arg == "--gtkw") {
        if (text.empty()) {
            error = "option --gtkw needs a file name";
            return false;
        }
        choice.gtkw = text;
        return true;
    }
    choice.given = true;
    if (arg == "--trace") {
        const auto wires = parse_trace_groups(text, error);
        if (!wires) {
            return false;
        }
        choice.wires = *wires;
        return true;
    }
    const auto seconds = parse_trace_seconds(text);
    if (!seconds) {
        error = arg + " wants a number of simulated seconds from 0 to 86400, not '" + text + "'";
        return false;
    }
    (arg == "--trace-from" ? choice.from : choice.to) = *seconds;
    return true;
}

std::string trace_choice_problem(const TraceChoice& choice, const std::optional<std::string>& vcd) {
    if (choice.given && !vcd) {
        return "--trace, --trace-from and --trace-to choose what --vcd FILE records; give --vcd";
    }
    if (choice.gtkw && !vcd) {
        return "--gtkw FILE writes a GTKWave save file for the trace of --vcd FILE; give --vcd";
    }
    if (choice.from && choice.to && *choice.to <= *choice.from) {
        return "--trace-to " + seconds_text(*choice.to) + " is not after --trace-from " +
               seconds_text(*choice.from);
    }
    return "";
}

sim::TraceWindow trace_window(const TraceChoice& choice) {
    sim::TraceWindow window;
    if (choice.from) {
        window.from_ns = ns_of_seconds(*choice.from);
    }
    if (choice.to) {
        window.to_ns = ns_of_seconds(*choice.to);
    }
    return window;
}

void add_trace_paths(const std::optional<std::string>& vcd, const TraceChoice& choice,
                     command_line::CommandPaths& paths) {
    if (vcd) {
        paths.written("--vcd", *vcd);
    }
    if (choice.gtkw) {
        paths.written("--gtkw", *choice.gtkw);
    }
}

}  // namespace tracing
