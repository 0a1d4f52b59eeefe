// The firmware's cycle budgets: a committed text file with one line per operation, "NAME CYCLES",
// the cycles the operation took on the image in the emulator when the file was last written; '#'
// starts a comment. An operation that takes more than kCycleTolerancePercent over its budget fails
// the check, so that a change that slows a screen or a memory operation does not pass unnoticed; a
// change meant to do so rewrites the file (opterm-budget --write-cycle-budgets FILE).
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tools/opterm-budget/call_timer.hpp"

namespace opterm_budget {

inline constexpr std::uint64_t kCycleTolerancePercent = 5;

struct CycleBudget {
    std::string operation;
    std::uint64_t cycles = 0;
};

// The budgets in `text`; nullopt with "line N: what is wrong" in `error` at the first bad line
// (a line that is not NAME CYCLES, a count out of range, a name given twice).
std::optional<std::vector<CycleBudget>> parse_cycle_budgets(const std::string& text,
                                                            std::string& error);

// The budgets in the file at `path`; nullopt with "PATH: ..." in `error` when it cannot be read or
// a line is bad.
std::optional<std::vector<CycleBudget>> read_cycle_budgets(const std::filesystem::path& path,
                                                           std::string& error);

// Writes cycle_budget_text(measured) to `path`, whole or not at all
// (sim/core/replacement_file.hpp); false with the reason in `error`, the file then as it was.
bool write_cycle_budgets(const std::filesystem::path& path,
                         const std::vector<TimedOperation>& measured, std::string& error);

// The file's text for `measured`: a header that says how it was made and how to rewrite it, then
// one line per operation in the order measured.
std::string cycle_budget_text(const std::vector<TimedOperation>& measured);

// Each failure as one line: an operation over its budget by more than the tolerance (naming both
// figures), one measured without a budget, one budgeted that no run measured.
std::vector<std::string> check_cycle_budgets(const std::vector<TimedOperation>& measured,
                                             const std::vector<CycleBudget>& budgets);

// The table printed by opterm-budget: each operation's cycles, its time at 16 MHz, and its budget
// when `budgets` has one.
void print_cycle_table(std::ostream& out, const std::vector<TimedOperation>& measured,
                       const std::vector<CycleBudget>* budgets);

}  // namespace opterm_budget
