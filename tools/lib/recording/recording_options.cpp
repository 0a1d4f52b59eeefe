#include "tools/lib/recording/recording_options.hpp"

#include "tools/lib/command_line/option_value.hpp"

namespace recording {

namespace {

std::optional<int> parse_fps(const std::string& text) {
    const auto value = command_line::parse_count(text, 1, RecordingOptions::kMaxFps);
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

}  // namespace

command_line::OptionTaken take_recording_option(const command_line::Args& args, std::size_t& i,
                                                RecordingOptions& options, std::string& error) {
    const std::string& option = args[i];
    if (option != "--frames" && option != "--gif" && option != "--fps") {
        return command_line::OptionTaken::NotMine;
    }
    const char* what = option == "--frames" ? "a folder"
                       : option == "--gif"  ? "a file name"
                                            : "a value";
    std::string value;
    if (!command_line::take_option_value(args, i, what, value, error)) {
        return command_line::OptionTaken::Refused;
    }
    if (option == "--frames") {
        options.frames = value;
    } else if (option == "--gif") {
        options.gif = value;
    } else {
        options.fps = parse_fps(value);
        if (!options.fps) {
            error = "--fps wants a whole number of frames per simulated second from 1 to " +
                    std::to_string(RecordingOptions::kMaxFps) + ", not '" + value + "'";
            return command_line::OptionTaken::Refused;
        }
    }
    return command_line::OptionTaken::Taken;
}

std::string recording_refusal(const RecordingOptions& options) {
    if (options.fps && !options.wanted()) {
        return "--fps sets the rate of --frames or --gif; name one of them";
    }
    return "";
}

void add_recording_paths(const RecordingOptions& options, command_line::CommandPaths& paths) {
    if (options.frames) {
        paths.folder("--frames", *options.frames);
    }
    if (options.gif) {
        paths.written("--gif", *options.gif);
    }
}

}  // namespace recording
