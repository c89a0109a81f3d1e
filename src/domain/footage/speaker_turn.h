#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "domain/base/id.h"
#include "domain/people/face_assignment.h"
#include "domain/time/time_range.h"

namespace tarnix {

// One stretch of one speaker in one clip: a speaker_turn row without its
// embedding.
struct SpeakerTurn {
    SpeakerTurnID id;
    ClipID clipID;
    TimeRange range;
    std::int64_t speaker = 0; // the diarizer's number, within the clip
    std::string model; // the speaker-embedding model that made the turn
    std::optional<PersonID> personID;
    std::optional<FaceAssignment> assignment; // absent while the turn belongs to nobody

    bool isPinned() const { return assignment == FaceAssignment::user; }

    bool operator==(const SpeakerTurn& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::SpeakerTurn> {
    std::size_t operator()(const tarnix::SpeakerTurn& turn) const noexcept;
};
