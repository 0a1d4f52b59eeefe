#include "tools/lib/cli/uart_input.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>

namespace cli {

namespace {

std::vector<std::uint8_t> all_bytes(std::istream& in) {
    std::vector<std::uint8_t> bytes;
    for (auto it = std::istreambuf_iterator<char>(in); it != std::istreambuf_iterator<char>();
         ++it) {
        bytes.push_back(static_cast<std::uint8_t>(*it));
    }
    return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_uart_input(const std::string& source,
                                                         std::istream& standard_input,
                                                         std::string& error) {
    if (source == "-") {
        auto bytes = all_bytes(standard_input);
        if (standard_input.bad()) {
            error = "cannot read standard input";
            return std::nullopt;
        }
        return bytes;
    }
    std::ifstream file(source, std::ios::binary);
    if (!file) {
        error = "cannot open " + source + ": " + std::strerror(errno);
        return std::nullopt;
    }
    auto bytes = all_bytes(file);
    if (file.bad()) {
        error = "cannot read " + source;
        return std::nullopt;
    }
    return bytes;
}

}  // namespace cli
