#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/time/clip_sync.h"
#include "domain/time/source_timecode.h"

namespace tarnix {

// Syncing by the timecode clock that cameras and recorders share: which
// members of an audio-synced group carry timecode that agrees with their
// audio, and which clips audio left unplaced that timecode can join to such
// a group. Drop-frame and whole-number rates run in real time, non-drop
// timecode at 1000/1001 rates runs 0.1% slow, and the two never compare.
struct TimecodeSync {
    TimecodeSync() = delete;

    struct Clip {
        ClipID id;
        SourceTimecode timecode;
        double duration = 0; // seconds
        std::optional<Date> recordedAt;
    };

    struct Anchor {
        ClipSync anchor;
        std::vector<ClipSync> agreeing;
    };

    // How long after p's start q started, within half a timecode day either
    // way; nothing when the clocks do not compare.
    static std::optional<double> offset(const SourceTimecode& p, const SourceTimecode& q);
    static std::optional<Anchor> anchor(const std::vector<ClipSync>& group,
                                        const std::unordered_map<ClipID, Clip>& clips);
    // The groups with joined candidates appended; a candidate already in a
    // group is never joined again.
    static std::vector<std::vector<ClipSync>> attach(std::vector<std::vector<ClipSync>> groups,
                                                     const std::unordered_map<ClipID, Clip>& clips,
                                                     const std::vector<ClipID>& candidates);
};

} // namespace tarnix
