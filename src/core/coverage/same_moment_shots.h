#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/search/search_index.h"
#include "core/sync/sync_commands.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "domain/time/clip_sync.h"
#include "domain/time/time_range.h"

namespace tarnix {

// The index's shots laid out by sync clock, so that the other cameras of a
// moment are found without walking the whole index again: built once from
// an index and the sync rows, then asked for any number of shots. It holds
// copies, so it stays valid when the studio's index or rows move on.
class SameMoments {
public:
    SameMoments(const SearchIndex& index, const std::unordered_map<ClipID, ClipSync>& syncByClip);

    // For every other picture clip on the shot's clock, in clip id order,
    // the shot of that clip holding the moment and the range carried onto
    // that clip (clamped to it, not cut to the shot). The range is the one on
    // the shot's clip, the shot's own when none is given. Empty for a shot
    // outside the index or without a sync row.
    std::vector<Angle> sameMomentShots(ShotID shot, std::optional<TimeRange> range = std::nullopt) const;

private:
    struct Source {
        Shot shot;
        ClipSync row;
    };

    std::unordered_map<ShotID, Source> sources_;
    // By reference clip, then raw clip id, the shots in index order;
    // audio-only clips left out.
    std::unordered_map<ClipID, std::map<std::int64_t, SyncMember>> clocks_;
};

} // namespace tarnix
