#include "tools/lib/bench/bench_error.hpp"

#include "tools/lib/command_line/nearest_name.hpp"

namespace bench {

void fail_unknown(std::string_view what, std::string_view name,
                  std::span<const std::string_view> known) {
    std::string message = "unknown " + std::string(what) + " '" + std::string(name) + "'";
    if (const auto nearest = command_line::nearest_name(name, known)) {
        message += "; did you mean '" + std::string(*nearest) + "'?";
    }
    fail(ErrorKind::BadName, message);
}

}  // namespace bench
