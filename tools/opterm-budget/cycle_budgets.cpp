#include "tools/opterm-budget/cycle_budgets.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "sim/core/clock.hpp"
#include "sim/core/replacement_file.hpp"

namespace opterm_budget {

namespace {

constexpr int kNameWidth = 28;
constexpr int kFigureWidth = 16;

// "12 345 678": thousands set apart by spaces, as the byte budgets are.
std::string grouped(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ' ';
        }
        text += digits[i];
    }
    return text;
}

std::string milliseconds(std::uint64_t cycles) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", sim::Clock::seconds(cycles) * 1000.0);
    return text;
}

const CycleBudget* budget_of(const std::vector<CycleBudget>& budgets, const std::string& name) {
    const auto found = std::find_if(budgets.begin(), budgets.end(),
                                    [&name](const CycleBudget& b) { return b.operation == name; });
    return found == budgets.end() ? nullptr : &*found;
}

// In long double, so that no budget a file can hold overflows the comparison.
bool over_budget(std::uint64_t cycles, std::uint64_t budget) {
    return static_cast<long double>(cycles) * 100 >
           static_cast<long double>(budget) * (100 + kCycleTolerancePercent);
}

}  // namespace

std::optional<std::vector<CycleBudget>> parse_cycle_budgets(const std::string& text,
                                                            std::string& error) {
    std::vector<CycleBudget> budgets;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::vector<std::string> parts;
        for (std::string word; words >> word;) {
            parts.push_back(word);
        }
        if (parts.empty()) {
            continue;  // blank or a comment
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        if (parts.size() < 2) {
            error = where + "'" + parts.front() + "' has no cycle count";
            return std::nullopt;
        }
        // An operation's name may hold spaces ("main loop pass"): the count is the last word.
        CycleBudget budget;
        const std::string& count = parts.back();
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            if (i > 0) {
                budget.operation += ' ';
            }
            budget.operation += parts[i];
        }
        const auto [end, status] =
            std::from_chars(count.data(), count.data() + count.size(), budget.cycles);
        if (status != std::errc() || end != count.data() + count.size() || budget.cycles == 0) {
            error = where + "'" + count + "' is no cycle count (a whole number from 1)";
            return std::nullopt;
        }
        if (budget_of(budgets, budget.operation) != nullptr) {
            error = where + "'" + budget.operation + "' has a budget already";
            return std::nullopt;
        }
        budgets.push_back(budget);
    }
    return budgets;
}

std::optional<std::vector<CycleBudget>> read_cycle_budgets(const std::filesystem::path& path,
                                                           std::string& error) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (!file || !(text << file.rdbuf())) {
        error = path.string() + ": cannot read the cycle budgets";
        return std::nullopt;
    }
    auto budgets = parse_cycle_budgets(text.str(), error);
    if (!budgets) {
        error = path.string() + ": " + error;
    }
    return budgets;
}

bool write_cycle_budgets(const std::filesystem::path& path,
                         const std::vector<TimedOperation>& measured, std::string& error) {
    std::error_code ignored;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
    // Whole or not at all: a file that cannot be written leaves the committed budgets as they were.
    sim::ReplacementFile file;
    error = file.open(path.string());
    if (error.empty()) {
        error = file.write(cycle_budget_text(measured));
    }
    if (error.empty()) {
        error = file.commit();
    }
    return error.empty();
}

std::string cycle_budget_text(const std::vector<TimedOperation>& measured) {
    std::ostringstream text;
    text << "# Cycle budgets of the firmware's operations: the cycles each took on the image in "
            "the\n"
            "# emulator (the Cortex-M4's cycles at 16 MHz) when this file was written. "
            "opterm-budget\n"
            "# --cycle-budgets fails on an operation more than "
         << kCycleTolerancePercent
         << " % over its budget. After a change\n"
            "# meant to make an operation slower or faster, rewrite the file:\n"
            "#   build/host/bin/opterm-budget build/host/target/target/opterm.elf \\\n"
            "#       --write-cycle-budgets budgets/cycles.txt\n";
    for (const TimedOperation& operation : measured) {
        text << std::left << std::setw(kNameWidth) << operation.name << " " << operation.cycles
             << "\n";
    }
    return text.str();
}

std::vector<std::string> check_cycle_budgets(const std::vector<TimedOperation>& measured,
                                             const std::vector<CycleBudget>& budgets) {
    std::vector<std::string> failures;
    for (const TimedOperation& operation : measured) {
        const CycleBudget* budget = budget_of(budgets, operation.name);
        if (budget == nullptr) {
            failures.push_back("cycles: " + operation.name + " has no budget (" +
                               grouped(operation.cycles) + " cycles measured)");
        } else if (over_budget(operation.cycles, budget->cycles)) {
            char over[32];
            std::snprintf(
                over, sizeof over, "%.1f",
                (static_cast<double>(operation.cycles) / static_cast<double>(budget->cycles) -
                 1.0) *
                    100.0);
            failures.push_back("cycles: " + operation.name + " takes " + grouped(operation.cycles) +
                               " cycles, " + over + " % over its budget of " +
                               grouped(budget->cycles));
        }
    }
    for (const CycleBudget& budget : budgets) {
        if (std::none_of(measured.begin(), measured.end(), [&budget](const TimedOperation& t) {
                return t.name == budget.operation;
            })) {
            failures.push_back("cycles: " + budget.operation +
                               " has a budget but no run measured it");
        }
    }
    return failures;
}

void print_cycle_table(std::ostream& out, const std::vector<TimedOperation>& measured,
                       const std::vector<CycleBudget>* budgets) {
    out << "cycles per operation, the image in the emulator at 16 MHz";
    if (budgets != nullptr) {
        out << " (budgets: at most " << kCycleTolerancePercent << " % over)";
    }
    out << ":\n";
    for (const TimedOperation& operation : measured) {
        out << "  " << std::left << std::setw(kNameWidth) << operation.name << std::right
            << std::setw(kFigureWidth) << grouped(operation.cycles) << std::setw(kFigureWidth)
            << milliseconds(operation.cycles);
        if (budgets != nullptr) {
            if (const CycleBudget* budget = budget_of(*budgets, operation.name)) {
                out << "  budget " << grouped(budget->cycles)
                    << (over_budget(operation.cycles, budget->cycles) ? "  FAILED" : "");
            } else {
                out << "  no budget  FAILED";
            }
        }
        out << "\n";
    }
}

}  // namespace opterm_budget
