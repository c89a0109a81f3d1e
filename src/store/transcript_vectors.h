/*
 * Declares the calls that replace one clip's segment embeddings and read embeddings for projects
 * or clips.
 */
#pragma once

#include <vector>

#include "domain/base/id.h"
#include "domain/footage/transcript_vector.h"
#include "store/studio_store.h"

namespace tarnix {

// Entry i belongs to the clip's i-th segment by id.
void replaceTranscriptVectors(StudioStore& store, ClipID clip, const std::vector<std::vector<float>>& vectors);
std::vector<TranscriptVector> transcriptVectors(StudioStore& store, const std::vector<ProjectID>& projects);
std::vector<TranscriptVector> transcriptVectorsOfClips(StudioStore& store, const std::vector<ClipID>& clips);

} // namespace tarnix
