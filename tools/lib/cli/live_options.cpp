#include "tools/lib/cli/live_options.hpp"

#include "tools/lib/cli/number_text.hpp"
#include "tools/lib/cli/option_value.hpp"

namespace cli {

namespace {

std::optional<double> parse_speed(const std::string& text) {
    return parse_number_within(text, LiveOptions::kMinSpeed, LiveOptions::kMaxSpeed);
}

}  // namespace

OptionTaken take_live_option(const Args& args, std::size_t& i, LiveOptions& options,
                             std::string& error) {
    const std::string& option = args[i];
    if (option == "--window") {
        options.window = true;
        return OptionTaken::Taken;
    }
    if (option == "--hold") {
        options.hold = true;
        return OptionTaken::Taken;
    }
    if (option != "--speed") {
        return OptionTaken::NotMine;
    }
    std::string value;
    if (!take_option_value(args, i, "a value", value, error)) {
        return OptionTaken::Refused;
    }
    options.speed = parse_speed(value);
    if (!options.speed) {
        error = "--speed wants a number of times the chip's speed from " +
                fixed(LiveOptions::kMinSpeed, 2) + " to " + fixed(LiveOptions::kMaxSpeed, 0) +
                " (1: the chip's own time), not '" + value + "'";
        return OptionTaken::Refused;
    }
    return OptionTaken::Taken;
}

std::string live_refusal(const LiveOptions& options) {
    if (options.hold && !options.window) {
        return "--hold keeps the window open at the end; give --window";
    }
    return "";
}

}  // namespace cli
