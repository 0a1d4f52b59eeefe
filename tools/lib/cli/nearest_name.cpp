#include "tools/lib/cli/nearest_name.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace cli {

namespace {

bool same_letter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

}  // namespace

// The optimal string alignment distance: a table of the distances between every pair of prefixes.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    const std::size_t columns = b.size() + 1;
    std::vector<std::size_t> d((a.size() + 1) * columns);
    const auto at = [&d, columns](std::size_t i, std::size_t j) -> std::size_t& {
        return d[i * columns + j];
    };
    for (std::size_t i = 0; i <= a.size(); ++i) {
        at(i, 0) = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        at(0, j) = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = same_letter(a[i - 1], b[j - 1]) ? 0 : 1;
            std::size_t best =
                std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
            if (i > 1 && j > 1 && same_letter(a[i - 1], b[j - 2]) &&
                same_letter(a[i - 2], b[j - 1])) {
                best = std::min(best, at(i - 2, j - 2) + 1);
            }
            at(i, j) = best;
        }
    }
    return at(a.size(), b.size());
}

std::optional<std::string_view> nearest_name(std::string_view wrong,
                                             std::span<const std::string_view> names) {
    std::optional<std::string_view> nearest;
    std::size_t nearest_distance = 0;
    for (const std::string_view name : names) {
        const std::size_t distance = edit_distance(wrong, name);
        const std::size_t near_enough =
            std::max<std::size_t>(2, std::max(wrong.size(), name.size()) / 3);
        if (distance <= near_enough && (!nearest || distance < nearest_distance)) {
            nearest = name;
            nearest_distance = distance;
        }
    }
    return nearest;
}

}  // namespace cli
