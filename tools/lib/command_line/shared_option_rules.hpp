// The groups of options that several commands share, as the grammar of options reads them
// (option_grammar.hpp); each command's table joins the groups it takes with its own options.
#pragma once

#include <array>

#include "tools/lib/command_line/option_grammar.hpp"

namespace command_line::option_rules {

using enum OptionForm;

// --png FILE, --scale N: the panel picture.
inline constexpr std::array<OptionRule, 2> kPicture{{{"--png", File}, {"--scale", Value}}};

// --vcd FILE and what it records.
inline constexpr std::array<OptionRule, 5> kTrace{{{"--vcd", File},
                                                   {"--trace", Value},
                                                   {"--trace-from", Value},
                                                   {"--trace-to", Value},
                                                   {"--gtkw", File}}};

// --fault NAME[@S], once per fault, and --strict-registers.
inline constexpr std::array<OptionRule, 2> kBoardFaults{
    {{"--fault", Value, true}, {"--strict-registers", Flag}}};

// The memory image files, and waiting for another process to let them go.
inline constexpr std::array<OptionRule, 4> kMemoryImages{{{"--fram-image", File},
                                                          {"--flash-image", File},
                                                          {"--image-snapshot", Flag},
                                                          {"--wait-for-images", Flag}}};

// The panel recorded as the run goes.
inline constexpr std::array<OptionRule, 3> kRecording{
    {{"--frames", File}, {"--gif", File}, {"--fps", Value}}};

// The panel shown live, the run paced.
inline constexpr std::array<OptionRule, 3> kLive{
    {{"--window", Flag}, {"--hold", Flag}, {"--speed", Value}}};

// UART0's receive line fed from a file or standard input.
inline constexpr std::array<OptionRule, 1> kUartIn{{{"--uart-in", Stream}}};

// run's own, and the record of what reached the board from outside.
inline constexpr std::array<OptionRule, 4> kRunOwn{
    {{"--seconds", Value}, {"--progress", Flag}, {"--record", File}, {"--replay", File}}};

// screens' own: the pictures' folder and scale, the goldens they are compared with.
inline constexpr std::array<OptionRule, 4> kScreensOwn{
    {{"--out", File}, {"--scale", Value}, {"--compare", File}, {"--update", Flag}}};

// call's own.
inline constexpr std::array<OptionRule, 2> kCallOwn{{{"--list", Flag}, {"--script", Stream}}};

inline constexpr auto kRun =
    join_rules(kRunOwn, kPicture, kTrace, kUartIn, kMemoryImages, kRecording, kLive, kBoardFaults);
inline constexpr auto kScreens = join_rules(kScreensOwn, kRecording, kLive, kTrace, kBoardFaults);
inline constexpr auto kScreen = join_rules(kPicture, kTrace, kBoardFaults);
inline constexpr auto kCall =
    join_rules(kCallOwn, kPicture, kTrace, kUartIn, kMemoryImages, kBoardFaults);

}  // namespace command_line::option_rules
