#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "domain/base/id.h"
#include "domain/people/face_assignment.h"

namespace tarnix {

// A face found in a frame of a clip: a face row without its model name and
// embedding. The box is in whatever units the face analyzer reports.
struct Face {
    FaceID id;
    ClipID clipID;
    std::optional<ShotID> shotID; // the shot that holds the frame, when known
    double time = 0; // seconds in the clip
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double quality = 0;
    std::optional<PersonID> personID;
    std::optional<FaceAssignment> assignment; // absent while the face belongs to nobody

    // The user confirmed the person; the matcher's guesses can move.
    bool isPinned() const { return assignment == FaceAssignment::user; }

    bool operator==(const Face&) const = default;
};

// Faces of nobody that look alike, offered for naming together.
struct FaceCluster {
    std::int64_t id = 0; // its number within one clustering
    std::vector<FaceID> faces;
    FaceID representative; // the face shown for the cluster
};

} // namespace tarnix

template <>
struct std::hash<tarnix::Face> {
    std::size_t operator()(const tarnix::Face& face) const noexcept;
};
