#pragma once

#include <vector>

#include "domain/footage/drive.h"

namespace tarnix {

class Studio;

// Every drive the studio has footage on, by name ignoring case, each marked
// connected when it is mounted now. With countUnready, `unready` counts the
// clips that still need the drive to be searched or reviewed (still to
// index, or indexed with shots and lacking their offline copies); without
// it every clip is taken to need it. Not a command. Store errors pass to
// the caller.
std::vector<Drive> drives(Studio& studio, bool countUnready);

} // namespace tarnix
