#include "tools/lib/command_line/option_value.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace command_line {

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<double> parse_number_within(const std::string& text, double lowest, double highest) {
    const std::size_t point = text.find('.');
    const bool decimal =
        all_digits(std::string_view(text).substr(0, point)) &&
        (point == std::string::npos || all_digits(std::string_view(text).substr(point + 1)));
    if (!decimal) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value < lowest ||
        value > highest) {
        return std::nullopt;
    }
    return value;
}

std::optional<long long> parse_count(std::string_view text, long long lowest, long long highest) {
    if (!all_digits(text)) {
        return std::nullopt;
    }
    long long value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
        if (value > highest) {
            return std::nullopt;  // before it could overflow: `highest` is far below the limit
        }
    }
    if (value < lowest) {
        return std::nullopt;
    }
    return value;
}

bool take_option_value(const Args& args, std::size_t& i, std::string_view what, std::string& value,
                       std::string& error) {
    const std::string& name = args[i];
    if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "option " + name + " needs " + std::string(what);
        return false;
    }
    const std::string& next = args[i + 1];
    if (next.starts_with("--")) {
        error =
            "option " + name + " needs " + std::string(what) + ", not the option '" + next + "'";
        return false;
    }
    value = next;
    ++i;
    return true;
}

}  // namespace command_line
