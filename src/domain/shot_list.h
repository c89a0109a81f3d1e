#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnix::ShotList {

// One row of a coverage sheet as the shot list shows it.
struct Line {
    std::string key; // the row's moment
    std::string name;
    std::string query;
    std::optional<std::string> shown; // the part of the day it shows under
    std::int64_t limit = 6; // selects the row makes
    bool isOwn = true; // false for a row from a moment pack

    bool operator==(const Line&) const = default;
};

// The rows as plain text: a heading for each part of the day, "- name" a
// row and " xN" where a row makes other than six selects. parts pairs each
// part's key with its name.
std::string arrange(const std::vector<Line>& lines, const std::vector<std::pair<std::string, std::string>>& parts);

// A longest common subsequence of a and b as (index in a, index in b) pairs;
// where two choices are equally long the walk steps in a.
std::vector<std::pair<std::size_t, std::size_t>> align(const std::vector<std::string>& a,
                                                       const std::vector<std::string>& b);

} // namespace tarnix::ShotList
