#pragma once

#include <vector>

#include "domain/base/id.h"
#include "domain/time/time_range.h"
#include "store/studio_store.h"

namespace tarnix {

// Transcript vectors.
struct TranscriptVector {
    ClipID clipID;
    TimeRange range;
    std::vector<float> embedding;

    bool operator==(const TranscriptVector&) const = default;
};

void replaceTranscriptVectors(StudioStore& store, ClipID clip, const std::vector<std::vector<float>>& vectors);
std::vector<TranscriptVector> transcriptVectors(StudioStore& store, const std::vector<ProjectID>& projects);
std::vector<TranscriptVector> transcriptVectorsOfClips(StudioStore& store, const std::vector<ClipID>& clips);

} // namespace tarnix
