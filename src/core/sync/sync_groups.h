#pragma once

#include <unordered_map>
#include <vector>

#include "domain/base/id.h"
#include "domain/time/clip_sync.h"

namespace tarnix {

// A measured pair of clips: a moment t seconds into b lies offset + rate × t
// seconds into a.
struct SyncEdge {
    ClipID a;
    ClipID b;
    double offset = 0;
    double rate = 1;
    double confidence = 0;

    bool operator==(const SyncEdge&) const = default;
};

// Joins measured pairs and hand-set syncs into groups of clips on one clock.
struct SyncGroups {
    SyncGroups() = delete;

    // The keys of weights are the clips that may be grouped; the heaviest
    // becomes the reference of a group that no hand-set sync decides. Kept
    // records come back unchanged. Each group is ordered by clip, the groups
    // by the reference of their first record; a group has at least two clips.
    static std::vector<std::vector<ClipSync>> groups(const std::unordered_map<ClipID, double>& weights,
                                                     const std::vector<SyncEdge>& edges,
                                                     const std::vector<ClipSync>& kept, double minimumConfidence);

    static ClipID root(ClipID clip, std::unordered_map<ClipID, ClipID>& parents);
    // The id named most often; the smaller wins ties. The list is not empty.
    static ClipID mostCommon(const std::vector<ClipID>& ids);
};

} // namespace tarnix
