/*
 * Turns ids into rows for commands and throws when the store has none, so a command that calls
 * these first stops before it writes.
 */
#include "core/footage/existing_footage.h"

#include <string>

#include "core/studio/studio.h"
#include "core/studio/studio_error.h"
#include "domain/base/error.h"
#include "store/clips.h"
#include "store/shots.h"

namespace tarnix {

Clip existingClip(Studio& studio, ClipID id) {
    std::optional<Clip> found = clip(*studio.store, id);
    if (!found) throw noSuchRow("clip", id.raw);
    return std::move(*found);
}

// Stops at the first id without a clip; the rows read are dropped, and an empty list passes.
void requireClips(Studio& studio, const std::vector<ClipID>& clips) {
    for (ClipID id : clips) existingClip(studio, id);
}

std::vector<Clip> clipsIn(Studio& studio, ProjectID project) { return clipsIn(*studio.store, project); }

Shot existingShot(Studio& studio, ShotID id) {
    std::optional<Shot> found = shot(*studio.store, id);
    if (!found) throw StudioError(StudioError::Case::unknownShot);
    return std::move(*found);
}

} // namespace tarnix
