#include "tools/opterm-budget/budget_command.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>

#include "tools/lib/command_line/command_paths.hpp"
#include "tools/lib/command_line/option_grammar.hpp"
#include "tools/lib/command_line/option_value.hpp"
#include "tools/lib/command_line/version.hpp"
#include "tools/lib/elf/elf_image.hpp"
#include "tools/lib/operation_table/operation_table.hpp"
#include "tools/opterm-budget/budget_report.hpp"
#include "tools/opterm-budget/call_graph_folder.hpp"
#include "tools/opterm-budget/cycle_budgets.hpp"
#include "tools/opterm-budget/image_layout.hpp"
#include "tools/opterm-budget/image_lookup.hpp"
#include "tools/opterm-budget/indirect_call_lists.hpp"
#include "tools/opterm-budget/measured_stack.hpp"
#include "tools/opterm-budget/memory_use.hpp"
#include "tools/opterm-budget/static_stack.hpp"

namespace opterm_budget {

namespace {

constexpr const char* kUsage =
    "usage: opterm-budget ELF [--call-graphs DIR] [--static-only]\n"
    "                         [--cycle-budgets FILE | --write-cycle-budgets FILE]\n"
    "       opterm-budget --help | --version\n"
    "    print the image's budgets (flash, RAM, worst-case stack from the compiler's call-graph\n"
    "    files, stack high-water marks and each operation's cycles measured in the emulator) and\n"
    "    check its layout (vector table, no initialised variables); one line per failure on\n"
    "    stderr\n"
    "    --call-graphs DIR  the folder of the *.ci call-graph files (default: the build folder\n"
    "                       above the image, the one with CMakeCache.txt)\n"
    "    --static-only      leave out what is measured in the emulator\n"
    "    --cycle-budgets FILE\n"
    "                       fail on an operation more than 5 % over its budget in FILE\n"
    "    --write-cycle-budgets FILE\n"
    "                       write the measured cycles to FILE as the new budgets\n"
    "    --version          print the version and the commit the tool was built from\n"
    "options take their value as --opt VALUE or --opt=VALUE, each once (docs/command-line.md)\n"
    "exit status: 0 every budget and check holds, 1 one fails or a file cannot be read, 2 bad\n"
    "arguments\n";

struct Options {
    std::filesystem::path image;
    std::optional<std::filesystem::path> call_graphs;
    std::optional<std::filesystem::path> cycle_budgets;
    std::optional<std::filesystem::path> write_cycle_budgets;
    bool static_only = false;
};

constexpr command_line::OptionRule kRules[] = {
    {"--call-graphs", command_line::OptionForm::File},
    {"--static-only", command_line::OptionForm::Flag},
    {"--cycle-budgets", command_line::OptionForm::File},
    {"--write-cycle-budgets", command_line::OptionForm::File},
};

std::optional<Options> parse_options(const std::vector<std::string>& given, std::string& error) {
    Options options;
    const auto read = command_line::read_option_grammar(given, kRules, error);
    if (!read) {
        return std::nullopt;
    }
    const std::vector<std::string>& args = *read;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string value;
        if (args[i] == "--call-graphs") {
            if (!command_line::take_option_value(args, i, "a folder", value, error)) {
                return std::nullopt;
            }
            options.call_graphs = value;
        } else if (args[i] == "--cycle-budgets" || args[i] == "--write-cycle-budgets") {
            if (options.cycle_budgets || options.write_cycle_budgets) {
                error = "one of --cycle-budgets and --write-cycle-budgets, once";
                return std::nullopt;
            }
            if (!command_line::take_option_value(args, i, "a file", value, error)) {
                return std::nullopt;
            }
            (args[i - 1] == "--cycle-budgets" ? options.cycle_budgets
                                              : options.write_cycle_budgets) = value;
        } else if (args[i] == "--static-only") {
            options.static_only = true;
        } else if (args[i].starts_with("-") && args[i] != "-") {
            error = "unknown option '" + args[i] + "'";
            return std::nullopt;
        } else if (args[i] == "-") {
            error = "the image is read by its name; '-' (standard input) is not taken";
            return std::nullopt;
        } else if (!options.image.empty()) {
            error = "one image only ('" + options.image.string() + "' and '" + args[i] + "' given)";
            return std::nullopt;
        } else {
            options.image = args[i];
        }
    }
    if (options.image.empty()) {
        error = "name the image (opterm-budget ELF; opterm-budget --help shows the usage)";
        return std::nullopt;
    }
    if (options.static_only && (options.cycle_budgets || options.write_cycle_budgets)) {
        error = "the cycles are measured in the emulator, which --static-only leaves out";
        return std::nullopt;
    }
    return options;
}

std::string path_text(const std::vector<PathStep>& path) {
    std::string text;
    for (const PathStep& step : path) {
        text += (text.empty() ? "" : " > ") + step.function + " " + std::to_string(step.frame);
    }
    return text;
}

void print_static_details(std::ostream& out, const StaticStack& stack,
                          const std::filesystem::path& folder) {
    const WorstCaseStack& worst = stack.worst;
    out << "worst-case stack: " << format_bytes(worst.thread.bytes) << " from reset + "
        << format_bytes(worst.exception_frame) << " exception frame + "
        << format_bytes(worst.handler.bytes) << " deepest handler = " << format_bytes(worst.bytes())
        << "\n"
        << "  from reset:      " << path_text(worst.thread.path) << "\n"
        << "  deepest handler: " << path_text(worst.handler.path) << "\n";
    if (const auto deepest = stack.operations.find(stack.deepest_operation);
        deepest != stack.operations.end()) {
        out << "deepest callable operation: " << deepest->first << ", "
            << format_bytes(deepest->second.bytes) << "\n"
            << "  " << path_text(deepest->second.path) << "\n";
    } else {
        out << "deepest callable operation: none found in the image\n";
    }
    out << "(frames in bytes; " << stack.call_graph_files << " call-graph files under "
        << folder.string() << ")\n";
}

// The static bound of a measured run: the worst case from reset for the boot, else that of its
// calls after the run to main.
constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
std::optional<std::uint32_t> static_bound(const StaticStack& stack,
                                          const StackMeasurement& measured) {
    if (!measured.called.empty()) {
        return stack.bound_of_calls(measured.called);
    }
    if (!stack.problems.empty()) {
        return std::nullopt;
    }
    return stack.worst.bytes();
}

// A failure as one line: a fault report's lines joined with "; ".
std::string one_line(const std::string& text) {
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        std::string_view part(text.data() + start, end - start);
        while (part.starts_with(' ')) {
            part.remove_prefix(1);
        }
        if (!part.empty()) {
            line += (line.empty() || line.ends_with(": ") ? "" : "; ") + std::string(part);
        }
        start = end + 1;
    }
    return line;
}

std::vector<std::string> callable_operations() {
    const auto operations = operation_table::firmware_operations();
    std::vector<std::string> names(operations.size());
    std::transform(operations.begin(), operations.end(), names.begin(),
                   [](const operation_table::FirmwareOperation& operation) {
                       return std::string(operation.name);
                   });
    return names;
}

}  // namespace

command_line::ExitStatus check_budgets(const std::vector<std::string>& args, std::ostream& out,
                                       std::ostream& err) {
    if (command_line::asks_for_help(args)) {
        out << kUsage;
        return command_line::ExitStatus::Success;
    }
    if (command_line::asks_for_version(args)) {
        out << command_line::version_line("opterm-budget") << "\n";
        return command_line::ExitStatus::Success;
    }
    std::string error;
    const auto options = parse_options(args, error);
    if (!options) {
        return command_line::fail(err, "opterm-budget", error,
                                  command_line::ExitStatus::BadArguments);
    }
    command_line::CommandPaths paths;
    paths.read("the image", options->image.string());
    if (options->cycle_budgets) {
        paths.read("--cycle-budgets", options->cycle_budgets->string());
    }
    const std::filesystem::path folder =
        options->call_graphs.value_or(default_call_graph_folder(options->image));
    paths.read_folder("--call-graphs", folder.string(), ".ci");
    if (options->write_cycle_budgets) {
        paths.written("--write-cycle-budgets", options->write_cycle_budgets->string());
    }
    if (const command_line::PathRefusal refused = paths.refusal()) {
        return command_line::fail(err, "opterm-budget", refused.text, refused.status);
    }
    std::optional<std::vector<CycleBudget>> budgets;
    if (options->cycle_budgets) {
        budgets = read_cycle_budgets(*options->cycle_budgets, error);
        if (!budgets) {
            return command_line::fail(err, "opterm-budget", error,
                                      command_line::ExitStatus::Failed);
        }
    }
    const auto image = elf::load_elf(options->image.string(), error);
    if (!image) {
        return command_line::fail(err, "opterm-budget", "cannot load the image: " + error,
                                  command_line::ExitStatus::Failed);
    }
    if (image->sections.empty()) {
        return command_line::fail(
            err, "opterm-budget",
            options->image.string() + " has no section headers: the budgets need its sections",
            command_line::ExitStatus::Failed);
    }
    // The budgets name functions and read tables by their symbols: a stripped image has none.
    if (image->symbols.empty()) {
        return command_line::fail(
            err, "opterm-budget",
            options->image.string() +
                " has no symbol table (stripped?): the budgets need the symbols of its functions",
            command_line::ExitStatus::Failed);
    }
    const auto stack = analyse_stack(*image, options->image, folder, firmware_indirect_calls(),
                                     callable_operations(), error);
    if (!stack) {
        return command_line::fail(err, "opterm-budget", "cannot analyse the stack: " + error,
                                  command_line::ExitStatus::Failed);
    }

    const MemoryUse memory = memory_use(*image);
    std::vector<BudgetLine> lines = {
        {"flash", memory.flash, kFlashBytes},
        {"RAM (" + format_bytes(memory.variables) + " variables + stack)", memory.ram(),
         kSramBytes},
        {"worst-case stack (static)", stack->worst.bytes(), kStackBudget, stack->problems.empty()},
    };
    std::vector<std::string> failures(stack->problems.size());
    std::transform(stack->problems.begin(), stack->problems.end(), failures.begin(),
                   [](const std::string& problem) { return "worst-case stack: " + problem; });
    std::string bounds;  // each measurement against the static bound of its run
    std::vector<TimedOperation> cycles;
    if (!options->static_only) {
        for (const StackMeasurement& measured : measure_stack(*image)) {
            cycles.insert(cycles.end(), measured.timed.begin(), measured.timed.end());
            const std::string name = "stack high-water: " + measured.scenario;
            lines.push_back({name, measured.bytes, kStackBudget, measured.failure.empty()});
            const std::uint32_t bound = static_bound(*stack, measured).value_or(kUnknown);
            if (!measured.failure.empty()) {
                failures.push_back(name + ": " + measured.failure);
                continue;
            }
            bounds += "  " + measured.scenario + ": " + format_bytes(measured.bytes) + " of " +
                      (bound != kUnknown ? format_bytes(bound) : "unknown") + "\n";
            if (bound != kUnknown && measured.bytes > bound) {
                failures.push_back(name + ": " + format_bytes(measured.bytes) +
                                   " measured, more than the static bound of " +
                                   format_bytes(bound) + ": the stack analysis misses a path");
            }
        }
    }

    print_budget_table(out, lines);
    print_static_details(out, *stack, folder);
    if (!bounds.empty()) {
        out << "measured against the static bound of the same run (reset handler's frame, the "
               "deepest function called, an interrupt on top):\n"
            << bounds;
    }
    if (!options->static_only) {
        print_cycle_table(out, cycles, budgets ? &*budgets : nullptr);
    }
    if (budgets) {
        const auto over = check_cycle_budgets(cycles, *budgets);
        failures.insert(failures.end(), over.begin(), over.end());
    }
    if (options->write_cycle_budgets) {
        if (!write_cycle_budgets(*options->write_cycle_budgets, cycles, error)) {
            failures.push_back("--write-cycle-budgets: " + error);
        } else {
            out << "cycle budgets written to " << options->write_cycle_budgets->string() << "\n";
        }
    }
    const std::vector<LayoutCheck> layout = check_image_layout(*image);
    print_layout_checks(out, layout);
    const auto exceeded = exceeded_budgets(lines);
    failures.insert(failures.begin(), exceeded.begin(), exceeded.end());
    for (const LayoutCheck& check : layout) {
        failures.insert(failures.end(), check.failures.begin(), check.failures.end());
    }
    for (const std::string& failure : failures) {
        command_line::write_error(err, "opterm-budget", "FAILED " + one_line(failure));
    }
    return failures.empty() ? command_line::ExitStatus::Success : command_line::ExitStatus::Failed;
}

int budget_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return command_line::exit_code(check_budgets(args, out, err));
}

}  // namespace opterm_budget
