/*
 * Declares reads that pair shots and clips with their project, either for whole projects or for a
 * given list of clips. Each takes the store and a list of ids and hands back its result by value.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "domain/search/index_entry.h"
#include "store/studio_store.h"

namespace tarnix {

struct ShotVector {
    Shot shot;
    // Project and camera travel beside the shot because a shot's own columns hold neither.
    ProjectID projectID;
    std::optional<std::string> cameraModel;
    std::vector<float> embedding;
};

struct UsedShots {
    std::unordered_set<ShotID> ranged;
    std::unordered_set<ShotID> annotated;
};

std::vector<IndexEntry> indexEntries(StudioStore& store, const std::vector<ProjectID>& projects);
std::vector<IndexEntry> indexEntriesOfClips(StudioStore& store, const std::vector<ClipID>& clips);
UsedShots usedShots(StudioStore& store, const std::vector<ShotID>& shots);
std::vector<ShotVector> shotVectors(StudioStore& store, const std::vector<ProjectID>& projects);

} // namespace tarnix
