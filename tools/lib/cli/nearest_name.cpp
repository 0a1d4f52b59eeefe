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

// The optimal string alignment distance between `a` and `b` if it is at most `limit`, otherwise
// `limit + 1`. The table of the distances between every pair of prefixes is filled row by row
// (a prefix of `a` each), keeping three rows, since a swap looks two rows back; `rows` is the room
// for them, reused from one call to the next. The smallest entry of a row never falls in the rows
// after it, so the work stops at the first row whose entries all exceed `limit`; nor is the
// distance ever below the difference of the lengths, so names that differ more than that in length
// cost no table at all.
std::size_t distance_within(std::string_view a, std::string_view b, std::size_t limit,
                            std::vector<std::size_t>& rows) {
    const std::size_t length_difference =
        a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (length_difference > limit) {
        return limit + 1;
    }
    const std::size_t columns = b.size() + 1;
    if (rows.size() < 3 * columns) {
        rows.resize(3 * columns);
    }
    std::size_t* before_previous = rows.data();
    std::size_t* previous = before_previous + columns;
    std::size_t* current = previous + columns;
    for (std::size_t j = 0; j < columns; ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        std::size_t row_least = i;
        for (std::size_t j = 1; j < columns; ++j) {
            const std::size_t change = same_letter(a[i - 1], b[j - 1]) ? 0 : 1;
            std::size_t best =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
            if (i > 1 && j > 1 && same_letter(a[i - 1], b[j - 2]) &&
                same_letter(a[i - 2], b[j - 1])) {
                best = std::min(best, before_previous[j - 2] + 1);
            }
            current[j] = best;
            row_least = std::min(row_least, best);
        }
        if (row_least > limit) {
            return limit + 1;
        }
        std::size_t* const oldest = before_previous;
        before_previous = previous;
        previous = current;
        current = oldest;
    }
    return std::min(previous[b.size()], limit + 1);
}

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // No distance exceeds the longer length: change each letter of the shorter, insert the rest.
    std::vector<std::size_t> rows;
    return distance_within(a, b, std::max(a.size(), b.size()), rows);
}

std::optional<std::string_view> nearest_name(std::string_view wrong,
                                             std::span<const std::string_view> names) {
    std::optional<std::string_view> nearest;
    std::size_t nearest_distance = 0;
    std::vector<std::size_t> rows;
    for (const std::string_view name : names) {
        if (nearest && nearest_distance == 0) {
            break;  // nothing comes nearer than the same name
        }
        // A name is taken when it is near enough and nearer than the nearest so far.
        const std::size_t near_enough =
            std::max<std::size_t>(2, std::max(wrong.size(), name.size()) / 3);
        const std::size_t limit =
            nearest ? std::min(near_enough, nearest_distance - 1) : near_enough;
        const std::size_t distance = distance_within(wrong, name, limit, rows);
        if (distance <= limit) {
            nearest = name;
            nearest_distance = distance;
        }
    }
    return nearest;
}

}  // namespace cli
