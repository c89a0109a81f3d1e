#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/search/search_index.h"

namespace tarnix::testing {

// A vector of index length with the given leading values.
inline std::vector<float> vectorOf(std::vector<float> leading) {
    leading.resize(SearchIndex::dim, 0.0f);
    return leading;
}

// A unit vector at the given angle (radians) in the plane of the first two
// axes: two such vectors have the cosine of their angle difference as their
// dot product.
inline std::vector<float> atAngle(double angle) {
    return vectorOf({static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))});
}

// A shot of a one-project index without frame rows, scored by its mean vector.
inline IndexEntry shotEntry(std::int64_t clip, std::int64_t shot, TimeRange range,
                            std::vector<float> mean = vectorOf({}), std::optional<Date> recorded = std::nullopt) {
    IndexEntry entry;
    entry.clip.id = ClipID{clip};
    entry.clip.projectID = ProjectID{1};
    entry.clip.filename = "clip" + std::to_string(clip) + ".mov";
    entry.clip.path = "/footage/" + entry.clip.filename;
    entry.clip.duration = 100;
    entry.clip.width = 1920;
    entry.clip.height = 1080;
    entry.clip.fps = 25;
    entry.clip.recordedAt = recorded;
    entry.shot.id = ShotID{shot};
    entry.shot.clipID = entry.clip.id;
    entry.shot.range = range;
    entry.shot.keyframe = range.start;
    entry.embedding = std::move(mean);
    return entry;
}

inline SearchIndex indexOf(std::vector<IndexEntry> entries) {
    IndexInputs inputs;
    inputs.entries = std::move(entries);
    return SearchIndex::build(std::move(inputs));
}

} // namespace tarnix::testing
