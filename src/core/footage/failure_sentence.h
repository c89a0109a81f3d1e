#pragma once

#include <string>

#include "store/claims.h"

namespace tarnix {

// The one sentence the user sees for a failed clip, from its failed stages
// and their stored error texts: an unreadable format, a full disk and a
// transcription that needs the network are told apart from a plain
// failure of the stage.
std::string failureSentence(const FailedClip& failed);

} // namespace tarnix
