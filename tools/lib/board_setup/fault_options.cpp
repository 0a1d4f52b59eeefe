#include "tools/lib/board_setup/fault_options.hpp"

#include <algorithm>
#include <ostream>
#include <vector>

#include "sim/core/clock.hpp"
#include "tools/lib/command_line/nearest_name.hpp"
#include "tools/lib/command_line/number_text.hpp"
#include "tools/lib/command_line/option_value.hpp"

namespace board_setup {

namespace {

constexpr double kLatestStart = 86400.0;  // one simulated day, the longest run

// A number of seconds from 0 to a day, or nullopt.
std::optional<double> parse_fault_start(const std::string& text) {
    return command_line::parse_number_within(text, 0.0, kLatestStart);
}

std::string unknown_fault(const std::string& name) {
    std::vector<std::string_view> names;
    for (const sim::FaultDescription& fault : sim::fault_catalogue()) {
        // cppcheck-suppress useStlAlgorithm ; reads better than transform with a back_inserter
        names.push_back(fault.name);
    }
    std::string error = "--fault: no fault is called '" + name + "'";
    if (const auto nearest = command_line::nearest_name(name, names)) {
        error += " (did you mean " + std::string(*nearest) + "?)";
    }
    return error + "; the faults command lists them";
}

}  // namespace

command_line::OptionTaken take_fault_option(const command_line::Args& args, std::size_t& i,
                                            sim::FaultPlan& plan, std::string& error) {
    if (args[i] != "--fault") {
        return command_line::OptionTaken::NotMine;
    }
    std::string value;
    if (!command_line::take_option_value(args, i, "a fault name (NAME or NAME@S)", value, error)) {
        return command_line::OptionTaken::Refused;
    }
    const std::size_t at = value.find('@');
    const std::string name = value.substr(0, at);
    const auto kind = sim::fault_named(name);
    if (!kind) {
        error = unknown_fault(name);
        return command_line::OptionTaken::Refused;
    }
    sim::PlannedFault fault{*kind, std::nullopt};
    if (at != std::string::npos) {
        fault.start_seconds = parse_fault_start(value.substr(at + 1));
        if (!fault.start_seconds) {
            error = "--fault " + value +
                    ": the start wants a number of simulated seconds from 0 to 86400, not '" +
                    value.substr(at + 1) + "'";
            return command_line::OptionTaken::Refused;
        }
    }
    if (sim::describe(*kind).needs_start && (!fault.start_seconds || *fault.start_seconds <= 0.0)) {
        error = "--fault " + value + ": " + name +
                " needs @S, the simulated second (above 0) at which the power goes";
        return command_line::OptionTaken::Refused;
    }
    if (std::any_of(plan.begin(), plan.end(),
                    [&](const sim::PlannedFault& planned) { return planned.kind == *kind; })) {
        error = "--fault " + name + " is given twice";
        return command_line::OptionTaken::Refused;
    }
    plan.push_back(fault);
    return command_line::OptionTaken::Taken;
}

std::string fault_plan_refusal(const sim::FaultPlan& plan, std::optional<double> run_seconds) {
    if (!run_seconds) {
        return "";
    }
    for (const sim::PlannedFault& fault : plan) {
        // cppcheck-suppress useStlAlgorithm ; returning the message reads better than find_if
        if (fault.start_seconds && *fault.start_seconds >= *run_seconds) {
            return "--fault " + std::string(sim::describe(fault.kind).name) + "@" +
                   command_line::fixed(*fault.start_seconds, 3) +
                   " starts at or after the end of the run (" +
                   command_line::fixed(*run_seconds, 3) + " s, --seconds)";
        }
    }
    return "";
}

void write_fault_line(std::ostream& out, const sim::FaultPlan& plan) {
    if (!plan.empty()) {
        out << "faults: " << sim::fault_plan_text(plan) << "\n";
    }
}

std::string power_lost_text(std::uint64_t cycle) {
    return "the board lost power at " + command_line::fixed(sim::Clock::seconds(cycle), 3) +
           " s simulated";
}

command_line::ExitStatus faults_command(std::string_view program, const command_line::Args& args,
                                        std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        return command_line::fail(err, std::string(program) + " faults",
                                  "unknown argument '" + args.front() + "'",
                                  command_line::ExitStatus::BadArguments);
    }
    std::size_t width = 0;
    for (const sim::FaultDescription& fault : sim::fault_catalogue()) {
        width = std::max(width, fault.name.size() + (fault.needs_start ? 2 : 0));
    }
    for (const sim::FaultDescription& fault : sim::fault_catalogue()) {
        std::string name{fault.name};
        name += fault.needs_start ? "@S" : "";
        out << name << std::string(width + 2 - name.size(), ' ') << fault.what << "\n";
    }
    return command_line::ExitStatus::Success;
}

}  // namespace board_setup
