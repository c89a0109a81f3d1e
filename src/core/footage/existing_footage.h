#pragma once

#include <vector>

#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/shot.h"

namespace tarnix {

class Studio;

// The clips and shots a command is about to write against. An id that
// names none is refused before anything is written, where the store would
// only fail on its foreign key: a clip with "There is no clip <id>.", a shot
// with the studio's own "the studio has no such shot".
Clip existingClip(Studio& studio, ClipID id);
void requireClips(Studio& studio, const std::vector<ClipID>& clips);
Shot existingShot(Studio& studio, ShotID id);

// The project's clips by recording time, then file name; not a command.
std::vector<Clip> clipsIn(Studio& studio, ProjectID project);

} // namespace tarnix
