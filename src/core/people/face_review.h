#pragma once

#include <cstdint>
#include <vector>

#include "domain/people/face.h"

namespace tarnix {

class Studio;

// A face offered for review as a person: how near the person's centre it
// lies, and whether the sweep gave it to them.
struct FaceReviewItem {
    Face face;
    float score = 0;
    bool matched = false;

    bool operator==(const FaceReviewItem&) const = default;
};

// The free faces and the person's automatic faces within 0.2 below the
// assign threshold, those nearest the threshold first; at least one when
// there is one. Nothing for a person no face was confirmed as.
std::vector<FaceReviewItem> faceReviewItems(Studio& studio, PersonID person, std::int64_t limit);

// Confirms the yes faces as the person and marks the no faces as not them,
// freeing those the sweep had given them. One undo step; nothing at all
// when both lists are empty. A person, or a no face, that does not exist is
// refused.
void reviewFaces(Studio& studio, PersonID person, const std::vector<FaceID>& yes, const std::vector<FaceID>& no);

} // namespace tarnix
