#pragma once

#include <cstdint>
#include <string>

namespace tarnix {

// One written row of the select_outcome table, kept by a command's undo
// step so that undo can delete it and redo put it back under its id.
struct OutcomeRow {
    std::int64_t id = 0;
    std::int64_t range = 0;
    std::string outcome; // one of the eight PrepOutcome words
    double at = 0; // seconds since 1970

    bool operator==(const OutcomeRow&) const = default;
};

} // namespace tarnix
