#include "tools/opterm-emu/image_argument.hpp"

namespace opterm_emu {

std::string image_argument_problem(const std::vector<std::string>& args, std::string_view command,
                                   std::string_view rest) {
    if (args.empty() || args.front().starts_with("--")) {
        return "name the image first (" + std::string(command) + " ELF" + std::string(rest) + ")";
    }
    if (args.front() == "-") {
        return "the image is read by its name; '-' (standard input) is not taken";
    }
    return "";
}

}  // namespace opterm_emu
