#include "tools/lib/command_line/option_grammar.hpp"

#include <algorithm>

#include "tools/lib/command_line/nearest_name.hpp"

namespace command_line {

namespace {

const OptionRule* find_rule(std::span<const OptionRule> rules, std::string_view name) {
    const auto rule = std::find_if(rules.begin(), rules.end(),
                                   [name](const OptionRule& r) { return r.name == name; });
    return rule == rules.end() ? nullptr : &*rule;
}

// "unknown option '--secnods' (did you mean --seconds?)", the suggestion when one is near enough.
std::string unknown_option(const std::string& arg, std::span<const OptionRule> rules) {
    std::vector<std::string_view> names{"--help", "--version"};
    for (const OptionRule& rule : rules) {
        // cppcheck-suppress useStlAlgorithm ; reads better than transform with a back_inserter
        names.push_back(rule.name);
    }
    std::string text = "unknown option '" + arg + "'";
    const std::string name = arg.substr(0, arg.find('='));
    if (const auto nearest = nearest_name(name, names)) {
        text += " (did you mean " + std::string(*nearest) + "?)";
    }
    return text;
}

bool is_word(const Args& args, std::string_view word) {
    return std::find(args.begin(), args.end(), word) != args.end();
}

}  // namespace

std::optional<Args> read_option_grammar(const Args& args, std::span<const OptionRule> rules,
                                        std::string& error) {
    Args read;
    std::vector<std::string_view> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with("--")) {
            read.push_back(arg);
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionRule* rule = find_rule(rules, name);
        if (rule == nullptr) {
            error = unknown_option(arg, rules);
            return std::nullopt;
        }
        if (!rule->repeatable && std::find(seen.begin(), seen.end(), rule->name) != seen.end()) {
            error = name + " is given twice; give it once";
            return std::nullopt;
        }
        seen.push_back(rule->name);
        read.push_back(name);
        if (rule->form == OptionForm::Flag) {
            if (equals != std::string::npos) {
                error = name + " takes no value, not '" + arg.substr(equals + 1) + "'";
                return std::nullopt;
            }
            continue;
        }
        // The value: after '=', else the next word (the command's parser refuses a missing one,
        // or an option where the value belongs).
        std::optional<std::string> value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
            value = args[++i];
        }
        if (value && *value == "-" && rule->form == OptionForm::File) {
            error = name + ": '-' (a standard stream) is not taken here; name a file";
            return std::nullopt;
        }
        if (value) {
            read.push_back(*value);
        }
    }
    return read;
}

bool asks_for_help(const Args& args) {
    return is_word(args, "--help") || is_word(args, "-h");
}

bool asks_for_version(const Args& args) {
    return is_word(args, "--version");
}

}  // namespace command_line
