#pragma once

#include "domain/footage/speaker_turn.h"
#include "store/connection.h"
#include "store/studio_store.h"

namespace tarnix {

// A turn from the columns id, clip_id, start, end, speaker, model,
// person_id, assigned.
SpeakerTurn turnFromRow(const Statement& row);

} // namespace tarnix
