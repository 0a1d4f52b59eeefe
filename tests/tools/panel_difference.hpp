// Two panel pictures (240 x 320, R G B, rows top to bottom) compared pixel by pixel: "" when they
// are the same, else where they first differ and both colours there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

inline std::string panel_difference(const std::vector<std::uint8_t>& expected,
                                    const std::vector<std::uint8_t>& actual,
                                    const std::string& expected_name,
                                    const std::string& actual_name) {
    constexpr std::size_t kWidth = 240;
    constexpr std::size_t kHeight = 320;
    constexpr std::size_t kBytes = kWidth * kHeight * 3;
    if (expected.size() != kBytes || actual.size() != kBytes) {
        return "panel sizes " + std::to_string(expected.size()) + " (" + expected_name + ") and " +
               std::to_string(actual.size()) + " (" + actual_name + "), not " +
               std::to_string(kBytes);
    }
    auto rgb = [](const std::vector<std::uint8_t>& panel, std::size_t at) {
        return "(" + std::to_string(panel[at]) + ", " + std::to_string(panel[at + 1]) + ", " +
               std::to_string(panel[at + 2]) + ")";
    };
    for (std::size_t at = 0; at < kBytes; at += 3) {
        if (expected[at] != actual[at] || expected[at + 1] != actual[at + 1] ||
            expected[at + 2] != actual[at + 2]) {
            const std::size_t pixel = at / 3;
            return "first difference at x " + std::to_string(pixel % kWidth) + ", y " +
                   std::to_string(pixel / kWidth) + ": " + expected_name + " " + rgb(expected, at) +
                   ", " + actual_name + " " + rgb(actual, at);
        }
    }
    return {};
}

}  // namespace test_support
