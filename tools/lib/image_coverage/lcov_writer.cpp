#include "tools/lib/image_coverage/lcov_writer.hpp"

#include <cctype>
#include <string>

namespace image_coverage {

void write_lcov(std::ostream& out, std::string_view test_name,
                const std::vector<FileCoverage>& files) {
    std::string name(test_name);
    for (char& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            c = '_';
        }
    }
    for (const FileCoverage& file : files) {
        out << "TN:" << name << "\nSF:" << file.path << '\n';
        unsigned functions_hit = 0;
        for (const FunctionCount& function : file.functions) {
            out << "FN:" << function.line << ',' << function.name << '\n';
        }
        for (const FunctionCount& function : file.functions) {
            out << "FNDA:" << function.entries << ',' << function.name << '\n';
            functions_hit += function.entries > 0 ? 1 : 0;
        }
        out << "FNF:" << file.functions.size() << "\nFNH:" << functions_hit << '\n';
        unsigned branches = 0;
        unsigned branches_hit = 0;
        for (const auto& [line, on_line] : file.branches) {
            for (std::size_t block = 0; block < on_line.size(); ++block) {
                const BranchCounts& branch = on_line[block];
                // A branch never reached has "-" for either way (geninfo(1)).
                const auto taken = [&branch](std::uint64_t count) {
                    return branch.reached ? std::to_string(count) : std::string("-");
                };
                out << "BRDA:" << line << ',' << block << ",0," << taken(branch.taken) << '\n';
                out << "BRDA:" << line << ',' << block << ",1," << taken(branch.not_taken) << '\n';
                branches += 2;
                branches_hit += (branch.taken > 0 ? 1 : 0) + (branch.not_taken > 0 ? 1 : 0);
            }
        }
        out << "BRF:" << branches << "\nBRH:" << branches_hit << '\n';
        unsigned lines_hit = 0;
        for (const auto& [line, count] : file.lines) {
            out << "DA:" << line << ',' << count << '\n';
            lines_hit += count > 0 ? 1 : 0;
        }
        out << "LF:" << file.lines.size() << "\nLH:" << lines_hit << "\nend_of_record\n";
    }
}

}  // namespace image_coverage
