#pragma once

#include <optional>
#include <string>

#include "core/people/face_cache.h"
#include "core/people/face_options.h"

namespace tarnix {

// The people's state in the studio.
struct PeopleState {
    // The face options last worked out; emptied when the thresholds change.
    std::optional<FaceOptions> cachedFaceOptions;
    // The speaker_turn stamp the last voice sweep started from: readers of
    // voices sweep again only when it moved.
    std::optional<std::string> sweptTurns;
    std::optional<FaceCache> faceCache;
};

} // namespace tarnix
