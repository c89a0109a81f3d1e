#pragma once

#include <string>

#include "store/claims.h"

namespace tarnix {

// The one sentence the user sees for a failed clip, from its failed stages,
// their stored error texts and the clip's file name.
std::string failureSentence(const FailedClip& failed);

} // namespace tarnix
