#pragma once

#include <cstdint>

#include "core/people/face_options.h"

namespace tarnix {

class Studio;

// The options of the running face analyzer with the studio's overrides,
// kept until the thresholds change.
FaceOptions faceOptions(Studio& studio);

// The people sweep: the voice sweep, the check of names carried over from
// an earlier face model, the automatic assignment of faces and the "person"
// attribute of every shot, in that order. Writes only the rows that changed
// and answers how many automatic assignments it made. Every command that
// changes people, names or hand assignments runs it, as do their undo and
// redo steps.
std::int64_t refreshVoices(Studio& studio);

// Deletes every "person" shot attribute; the index goes stale only when one
// went.
void dropPersonValues(Studio& studio);

} // namespace tarnix
