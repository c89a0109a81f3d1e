#pragma once

#include <vector>

#include "domain/search/shot_result.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"

namespace tarnix::testing {

// A project of its own holding a 4 s clip cut as one shot, the shot as a
// search shows it: something for the viewer to show and a note to land on.
inline ShotResult oneShotClip(StudioStore& store) {
    const ProjectID project = createProject(store, "Harbour", {}, true).id;
    const ClipID id = addClip(store, project, "/nowhere/A001.mp4", std::nullopt, MediaKind::video, std::nullopt)->id;
    updateClipProbe(store, id, 4, 25, 160, 90, MediaKind::video, true, std::nullopt, std::nullopt);
    const std::vector<Shot> shots =
        replaceShots(store, id, {{{0, 4}, 2, std::vector<float>(StudioStore::vectorValues, 0.0f)}});
    return ShotResult(shots[0], *clip(store, id), 1, 2, std::nullopt, {}, {}, false, {});
}

} // namespace tarnix::testing
