#include "tools/fontgen/command_line.hpp"

#include <stdexcept>

#include "tools/lib/command_line/option_grammar.hpp"
#include "tools/lib/command_line/option_value.hpp"

namespace fontgen {

std::string usage_text() {
    return "usage: fontgen [--out DIR] [--specimen FILE.png [--zoom N]] [--font-dir DIR]\n"
           "       fontgen --help | --version\n"
           "  --out DIR        write font_withoutbold14.hpp, font_foobar118b.hpp and\n"
           "                   font_foobar140b.hpp into DIR (the firmware keeps them in\n"
           "                   firmware/display)\n"
           "  --specimen FILE  write a PNG picture of every glyph and some sample lines\n"
           "  --zoom N         enlarge the specimen N times (1 to 16, default 1)\n"
           "  --font-dir DIR   folder of the DejaVu faces (default "
           "/usr/share/fonts/truetype/dejavu)\n"
           "  --version        print the version and the commit fontgen was built from\n"
           "options take their value as --opt VALUE or --opt=VALUE, each once\n"
           "(docs/command-line.md)\n";
}

namespace {

int parse_zoom(const std::string& text) {
    const auto zoom = command_line::parse_count(text, 1, kMaxZoom);
    if (!zoom) {
        throw std::invalid_argument("--zoom wants a whole number from 1 to 16, not '" + text + "'");
    }
    return static_cast<int>(*zoom);
}

}  // namespace

constexpr command_line::OptionRule kRules[] = {
    {"--out", command_line::OptionForm::File},
    {"--specimen", command_line::OptionForm::File},
    {"--zoom", command_line::OptionForm::Value},
    {"--font-dir", command_line::OptionForm::File},
};

Options parse_command_line(std::span<const std::string> given) {
    Options options;
    const command_line::Args words(given.begin(), given.end());
    if (command_line::asks_for_help(words)) {
        options.help = true;
        return options;
    }
    if (command_line::asks_for_version(words)) {
        options.version = true;
        return options;
    }
    std::string error;
    const auto read = command_line::read_option_grammar(words, kRules, error);
    if (!read) {
        throw std::invalid_argument(error);
    }
    const command_line::Args& arguments = *read;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option != "--out" && option != "--specimen" && option != "--zoom" &&
            option != "--font-dir") {
            throw std::invalid_argument("unknown argument '" + option + "'");
        }
        if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
            throw std::invalid_argument(option + " needs a value");
        }
        if (arguments[i + 1].starts_with("--")) {
            throw std::invalid_argument(option + " needs a value, not the option '" +
                                        arguments[i + 1] + "'");
        }
        const std::string& value = arguments[++i];
        if (option == "--out") {
            options.out_dir = value;
        } else if (option == "--specimen") {
            options.specimen = value;
        } else if (option == "--zoom") {
            options.zoom = parse_zoom(value);
        } else {
            options.font_dir = value;
        }
    }
    if (!options.out_dir && !options.specimen) {
        throw std::invalid_argument("nothing to do: give --out DIR, --specimen FILE or both");
    }
    return options;
}

}  // namespace fontgen
