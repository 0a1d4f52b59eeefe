// The grammar of options that every tool reads its command line with, and the one written form of
// each kind of number: "--opt=value" reads as "--opt value", an unknown option is named with the
// nearest known one, an option is given once unless it may repeat, a flag takes no value, "-" is a
// standard stream only where an option reads one; times
// are decimal with an optional fraction, counts decimal digits, leading zeros never octal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/lib/command_line/option_grammar.hpp"
#include "tools/lib/command_line/option_value.hpp"

namespace {

using command_line::OptionForm;

constexpr command_line::OptionRule kRules[] = {
    {"--seconds", OptionForm::Value},     {"--window", OptionForm::Flag},
    {"--png", OptionForm::File},          {"--uart-in", OptionForm::Stream},
    {"--fault", OptionForm::Value, true},
};

struct GrammarCase {
    const char* name;
    command_line::Args given;
    command_line::Args read;  // what the command's parser is handed; empty when refused
    const char* error;        // the one line when refused, else ""
};

TEST(OptionGrammar, ReadsEachFormAsTheCommandsParserExpectsAndRefusesTheRest) {
    const GrammarCase cases[] = {
        {"value after a space", {"--seconds", "5"}, {"--seconds", "5"}, ""},
        {"value after =", {"--seconds=5"}, {"--seconds", "5"}, ""},
        {"= inside the value stays", {"--png=a=b.png"}, {"--png", "a=b.png"}, ""},
        {"empty value after =, for the parser to refuse", {"--png="}, {"--png", ""}, ""},
        {"positional words pass", {"x", "-", "-h5"}, {"x", "-", "-h5"}, ""},
        {"an unknown option", {"x", "--quick=1"}, {}, "unknown option '--quick=1'"},
        {"a mistyped option",
         {"--secnods", "5"},
         {},
         "unknown option '--secnods' (did you mean --seconds?)"},
        {"a mistyped option with its value",
         {"--widnow=1"},
         {},
         "unknown option '--widnow=1' (did you mean --window?)"},
        {"missing value left to the parser", {"--seconds"}, {"--seconds"}, ""},
        {"an option where the value belongs", {"--png", "--window"}, {"--png", "--window"}, ""},
        {"a repeatable option twice",
         {"--fault=a", "--fault", "b"},
         {"--fault", "a", "--fault", "b"},
         ""},
        {"standard input for a stream", {"--uart-in", "-"}, {"--uart-in", "-"}, ""},
        {"standard input after =", {"--uart-in=-"}, {"--uart-in", "-"}, ""},
        {"a negative number is a value", {"--seconds", "-5"}, {"--seconds", "-5"}, ""},
        {"given twice",
         {"--seconds", "1", "--seconds=2"},
         {},
         "--seconds is given twice; give it once"},
        {"a flag twice", {"--window", "--window"}, {}, "--window is given twice; give it once"},
        {"a flag with a value", {"--window=yes"}, {}, "--window takes no value, not 'yes'"},
        {"standard output for a file",
         {"--png", "-"},
         {},
         "--png: '-' (a standard stream) is not taken here; name a file"},
        {"standard output for a file after =",
         {"--png=-"},
         {},
         "--png: '-' (a standard stream) is not taken here; name a file"},
    };
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto read = command_line::read_option_grammar(c.given, kRules, error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(read.has_value(), std::string(c.error).empty());
        if (read) {
            EXPECT_EQ(*read, c.read);
        }
    }
}

TEST(OptionGrammar, FindsHelpAndVersionAnywhere) {
    EXPECT_TRUE(command_line::asks_for_help({"--seconds", "5", "--help"}));
    EXPECT_TRUE(command_line::asks_for_help({"-h", "--seconds", "5"}));
    EXPECT_FALSE(command_line::asks_for_help({"--helpful", "help"}));
    EXPECT_TRUE(command_line::asks_for_version({"x.elf", "--version"}));
    EXPECT_FALSE(command_line::asks_for_version({"--versions"}));
}

struct NumberCase {
    const char* text;
    std::optional<double> value;  // nullopt: refused
};

TEST(NumberForms, TimesAreDecimalWithAnOptionalFraction) {
    const NumberCase cases[] = {
        {"20", 20.0},          {"0.5", 0.5},
        {"07.250", 7.25},      {"0", 0.0},
        {"86400", 86400.0},    {"0x10", std::nullopt},
        {"1e1", std::nullopt}, {" 5", std::nullopt},
        {"5 ", std::nullopt},  {"+5", std::nullopt},
        {"-5", std::nullopt},  {".5", std::nullopt},
        {"5.", std::nullopt},  {"inf", std::nullopt},
        {"nan", std::nullopt}, {"", std::nullopt},
        {"1,5", std::nullopt}, {"86400.5", std::nullopt},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(command_line::parse_number_within(c.text, 0.0, 86400.0), c.value);
    }
}

TEST(NumberForms, CountsAreDecimalDigitsWithLeadingZerosNeverOctal) {
    const struct {
        const char* text;
        std::optional<long long> value;
    } cases[] = {
        {"2", 2},
        {"02", 2},
        {"010", 10},
        {"0008", 8},
        {"0", std::nullopt},
        {"21", std::nullopt},
        {"0x2", std::nullopt},
        {"2.0", std::nullopt},
        {"+2", std::nullopt},
        {"-2", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(command_line::parse_count(c.text, 1, 20), c.value);
    }
}

}  // namespace
