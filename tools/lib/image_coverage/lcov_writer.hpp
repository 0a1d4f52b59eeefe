// Coverage per source line in LCOV's tracefile format (geninfo(1)), which lcov merges (-a) and
// genhtml draws: per file SF, FN/FNDA/FNF/FNH, BRDA/BRF/BRH, DA/LF/LH, end_of_record.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "tools/lib/image_coverage/source_lines.hpp"

namespace image_coverage {

// `test_name` goes on the TN line (letters, digits and underscores; others become underscores).
void write_lcov(std::ostream& out, std::string_view test_name,
                const std::vector<FileCoverage>& files);

}  // namespace image_coverage
