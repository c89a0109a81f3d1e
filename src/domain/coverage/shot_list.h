#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/coverage/brief.h"
#include "domain/coverage/moment.h"
#include "domain/coverage/moment_coverage.h"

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

// The changes that make the rows follow an edited list.
struct Plan {
    // A change to a row that stays.
    struct Edit {
        std::string key;
        std::string name;
        std::string query;
        // Absent when the row stays in its part; holding nothing when it
        // leaves every part.
        std::optional<std::optional<std::string>> chapter;
        std::optional<std::int64_t> limit; // absent when the count stays

        bool operator==(const Edit&) const = default;
    };

    // A place in the new order: a row that stays, or the index of a row in
    // adds.
    struct Slot {
        enum class Kind { existing, added };
        Kind kind = Kind::existing;
        std::string key;
        std::size_t index = 0;

        static Slot existing(std::string key) { return {Kind::existing, std::move(key), 0}; }
        static Slot added(std::size_t index) { return {Kind::added, {}, index}; }

        bool operator==(const Slot&) const = default;
    };

    std::vector<Edit> edits; // in the order of the edited list
    std::vector<BriefLine> adds; // in the order of the edited list
    std::vector<std::string> removes; // in the order of the current rows
    std::vector<Slot> order; // one for every line that makes a row
    bool reordered = false;

    // The order alone never counts: it is given even when nothing changes.
    bool isEmpty() const { return edits.empty() && adds.empty() && removes.empty() && !reordered; }

    bool operator==(const Plan&) const = default;
};

// The rows of a sheet, those outside every part first.
std::vector<Line> lines(const Coverage& coverage);

// The rows as plain text: a heading for each part of the day, "- name" a
// row and " xN" where a row makes other than six selects. parts pairs each
// part's key with its name.
std::string arrange(const std::vector<Line>& lines, const std::vector<std::pair<std::string, std::string>>& parts);

// A longest common subsequence of a and b as (index in a, index in b) pairs;
// where two choices are equally long the walk steps in a.
std::vector<std::pair<std::size_t, std::size_t>> align(const std::vector<std::string>& a,
                                                       const std::vector<std::string>& b);

// What an edited list asks of the current rows; nothing in the text fails.
Plan plan(std::string_view text, const std::vector<Line>& current, const std::vector<ChapterDefinition>& chapters,
          const std::vector<std::string>& people);

// The brief rules for one name alone: no headings, counts or folding.
std::pair<std::string, BriefLine> derive(const std::string& name, const std::vector<std::string>& personKeys);

} // namespace tarnix::ShotList
