#include "tools/lib/bench/vcd_window.hpp"

#include <fstream>
#include <map>
#include <sstream>

namespace bench {

namespace {

// The identifier a value change line names: after the level of a scalar ("1!"), after the space
// of a vector or real ("b1010 !").
std::string identifier_of(const std::string& line) {
    if (line[0] == 'b' || line[0] == 'B' || line[0] == 'r' || line[0] == 'R') {
        const std::size_t space = line.find(' ');
        return space == std::string::npos ? "" : line.substr(space + 1);
    }
    return line.substr(1);
}

}  // namespace

std::string write_vcd_window(const std::string& from, const std::string& to,
                             std::uint64_t from_ns) {
    std::ifstream in(from);
    if (!in) {
        return "cannot read " + from;
    }
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        out << line << '\n';
        if (line.find("$enddefinitions") != std::string::npos) {
            break;
        }
    }
    std::map<std::string, std::string> levels;  // by identifier, the last change before the window
    bool inside = false;
    const auto open_window = [&] {
        out << '#' << from_ns << "\n$dumpvars\n";
        for (const auto& [id, change] : levels) {
            out << change << '\n';
        }
        out << "$end\n";
        inside = true;
    };
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        if (line[0] == '#') {
            const std::uint64_t time = std::stoull(line.substr(1));
            if (!inside && time <= from_ns) {
                continue;  // changes at the window's start are its levels there
            }
            if (!inside) {
                open_window();
            }
        } else if (line[0] == '$') {
            if (!inside) {
                continue;  // the dump's own $dumpvars and $end before the window
            }
        } else if (!inside) {
            levels[identifier_of(line)] = line;
            continue;
        }
        out << line << '\n';
    }
    if (!inside) {
        open_window();
    }
    std::ofstream file(to, std::ios::trunc);
    file << out.str();
    file.close();
    return file ? "" : "cannot write " + to;
}

}  // namespace bench
