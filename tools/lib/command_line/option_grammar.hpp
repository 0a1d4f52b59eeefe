// The one grammar of options in every tool, read before a command's own parser sees its
// arguments: "--opt value" and "--opt=value" alike, each option at most once unless it may repeat,
// and "-" for a standard stream only where an option reads one. The command's parser then reads
// every option in the "--opt value" form and checks the values themselves.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <algorithm>

#include "tools/lib/command_line/command_table.hpp"

namespace command_line {

enum class OptionForm : unsigned char {
    Flag,    // takes no value: --window
    Value,   // a number, a list, a name: --seconds S, --trace GROUPS
    File,    // a file or folder name, never a standard stream: "-" is refused
    Stream,  // a file, or "-" for standard input: --uart-in, --script
};

struct OptionRule {
    std::string_view name;  // "--seconds"
    OptionForm form = OptionForm::Flag;
    bool repeatable = false;  // --fault NAME may be given once per fault
};

// The rules of a command made of groups of them (shared_option_rules.hpp), at compile time.
template <std::size_t... Sizes>
constexpr std::array<OptionRule, (Sizes + ...)> join_rules(
    const std::array<OptionRule, Sizes>&... groups) {
    std::array<OptionRule, (Sizes + ...)> all{};
    std::size_t next = 0;
    ((std::copy(groups.begin(), groups.end(), all.begin() + next), next += Sizes), ...);
    return all;
}

// The arguments with each "--opt=value" split into "--opt" "value"; nullopt with a one-line
// `error` for an option not in `rules` (with the nearest name when one is near enough), a value
// given to a flag, an option given twice that may not repeat, or "-" as the value of a File
// option. Positional words pass through, and so do the values, for the command's parser to judge.
std::optional<Args> read_option_grammar(const Args& args, std::span<const OptionRule> rules,
                                        std::string& error);

// Whether the arguments ask for the usage anywhere among them ("--help" or "-h").
bool asks_for_help(const Args& args);

// Whether the arguments ask for the version anywhere among them ("--version").
bool asks_for_version(const Args& args);

}  // namespace command_line
