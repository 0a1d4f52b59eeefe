// One picture checked against its golden PNG file: the same, different (the actual picture, the
// expected one and the difference picture written beside each other for the reader), missing (a
// failure too, never a silent pass), or, when asked, the golden written from the actual picture.
#pragma once

#include <optional>
#include <string>

#include "tools/lib/golden/golden_compare.hpp"

namespace golden {

enum class Verdict { Same, Differs, Missing, Written };

struct Check {
    Verdict verdict = Verdict::Same;
    Difference difference;
    std::string message;  // one line: what was found, and which pictures say more
};

struct CheckRequest {
    std::string golden;  // the golden PNG
    std::optional<Area> region;
    int tolerance = 0;
    bool update = false;   // write the golden from the actual picture (missing or different)
    std::string evidence;  // with a difference: EVIDENCE.actual.png, .expected.png, .diff.png
};

// The check; a golden of another size than the picture differs everywhere. A golden that cannot
// be read other than for its absence, or a picture that cannot be written, leaves `error` set and
// the verdict Differs.
Check check_against_golden(const pictures::RgbPicture& actual, const CheckRequest& request,
                           std::string& error);

}  // namespace golden
