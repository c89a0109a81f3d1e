#pragma once

#include <cstdint>
#include <string>

#include "domain/base/id.h"

namespace tarnix {

// How far the preparation of one project (sync, coverage, stacks) has come,
// for its notification and the prep_summary tool.
struct PrepSummary {
    ProjectID project;
    std::string name;
    std::int64_t clips = 0;
    std::int64_t indexing = 0; // waiting for indexing or being indexed
    std::int64_t failed = 0;
    bool syncing = false;
    std::int64_t syncGroups = 0;
    std::int64_t syncedClips = 0;
    std::int64_t partsOfTheDay = 0;
    std::int64_t found = 0;
    std::int64_t thin = 0;
    std::int64_t missing = 0;
    std::int64_t stacks = 0; // those belonging to a part of the day
    std::int64_t selects = 0; // made by preparation

    // Nothing left to index or sync and some clip indexed; never for a
    // project without clips.
    bool ready() const;
    std::string title() const;
    // The notification's one line, as "Wedding, 1 part of the day, 1 stack,
    // 12 moments found".
    std::string text() const;

    bool operator==(const PrepSummary&) const = default;
};

} // namespace tarnix
