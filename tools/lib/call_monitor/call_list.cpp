#include "tools/lib/call_monitor/call_list.hpp"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tools/lib/call_monitor/call_session.hpp"
#include "tools/lib/operation_table/operation_prerequisites.hpp"
#include "tools/lib/operation_table/operation_table.hpp"

namespace call_monitor {

namespace {

struct Row {
    std::string name;
    std::string arguments;
    std::string result;
    std::string first;
};

Row row_of(const operation_table::FirmwareOperation& op) {
    Row row{std::string{op.name}, "", "-", "-"};
    for (std::size_t i = 0; i < op.arity; ++i) {
        row.arguments += (i == 0 ? "0.." : " 0..") + hex_text(op.limits[i]);
    }
    if (row.arguments.empty()) {
        row.arguments = "-";
    }
    if (op.result == operation_table::ResultKind::Number) {
        row.result = "0.." + hex_text(op.result_mask);
    }
    if (const std::string_view first = operation_table::operation_prerequisites(op.name);
        !first.empty()) {
        row.first = first;
    }
    return row;
}

void write_row(std::ostream& out, const Row& row, std::size_t name_width,
               std::size_t arguments_width, std::size_t result_width) {
    const auto padded = [](const std::string& text, std::size_t width) {
        return text + std::string(width - text.size() + 2, ' ');
    };
    out << "  " << padded(row.name, name_width) << padded(row.arguments, arguments_width)
        << padded(row.result, result_width) << row.first << "\n";
}

}  // namespace

void write_operation_list(std::ostream& out) {
    std::vector<Row> rows{{"OPERATION", "ARGUMENTS", "RESULT", "CALL FIRST"}};
    for (const operation_table::FirmwareOperation& op : operation_table::firmware_operations()) {
        // cppcheck-suppress useStlAlgorithm ; reads better than transform with a back_inserter
        rows.push_back(row_of(op));
    }
    std::size_t name_width = 0;
    std::size_t arguments_width = 0;
    std::size_t result_width = 0;
    for (const Row& row : rows) {
        name_width = std::max(name_width, row.name.size());
        arguments_width = std::max(arguments_width, row.arguments.size());
        result_width = std::max(result_width, row.result.size());
    }
    out << "Every call session starts with a reset and mcu_clock_init (with --load-state FILE,\n"
           "where the state left the firmware instead). An operation that reaches a module\n"
           "whose clock is still off stops the run with a fault report (exit status 3):\n"
           "call first what CALL FIRST names, in the same session (OP ARGS, OP ARGS, ...).\n"
           "start_up is the firmware's whole start-up (rtc_init, InitConsole, display_init, "
           "TFT_Init).\n\n";
    for (const Row& row : rows) {
        write_row(out, row, name_width, arguments_width, result_width);
    }
}

}  // namespace call_monitor
