#include "tools/opterm-emu/fast_forward_option.hpp"

#include <algorithm>

namespace opterm_emu {

bool take_fast_forward_option(std::vector<std::string>& args) {
    const auto removed = std::erase(args, std::string("--no-fast-forward"));
    return removed == 0;
}

}  // namespace opterm_emu
