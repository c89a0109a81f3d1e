#pragma once

#include <vector>

#include "domain/footage/spoken.h"
#include "domain/footage/transcript.h"

namespace tarnix {

class Studio;

// The segments, in their order, that are believable speech against the
// sound events of their own clip: transcripts the recogniser invented over
// silence or noise are dropped.
std::vector<TranscriptSegment> likelySpeech(std::vector<TranscriptSegment> segments,
                                            const std::vector<SoundEvent>& events);

// The explore command "spoken": everything said in the project as one
// transcript of passages, lines in rejected shots and false starts dimmed.
// Store errors and a failed index load pass to the caller.
std::vector<SpokenPassage> spoken(Studio& studio, ProjectID project);

} // namespace tarnix
