/*
 * Declares the indexing report and the upkeep calls for claims, volume tuning, clip sizes and
 * table dumps. Times are passed in as now where a claim's age matters, so the caller decides the
 * moment it is judged at.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "store/studio_store.h"

namespace tarnix {

// The indexing report.
struct IndexingRow {
    Clip clip;
    IndexState speakerState = IndexState::pending;
    // Empty when nobody has claimed the clip.
    std::optional<std::string> holder;
    // Set only together with a holder. A time left over from a released claim is not reported.
    std::optional<Date> heartbeat;

    bool operator==(const IndexingRow&) const = default;
};

std::vector<IndexingRow> indexingRows(StudioStore& store, std::optional<ProjectID> project);

// Upkeep.
struct VolumeTuning {
    std::int64_t lanes = 0;
    double rate = 0;

    bool operator==(const VolumeTuning&) const = default;
};

std::int64_t clipsHeldByOthers(StudioStore& store, const std::string& identity, Date now);
// True only if the clip was set back to pending.
bool resetAudioForReindex(StudioStore& store, ClipID id, Date now);
// Empty for a volume that has no stored tuning.
std::optional<VolumeTuning> volumeTuning(StudioStore& store, const std::string& key);
void setVolumeTuning(StudioStore& store, const std::string& key, std::int64_t lanes, double rate);
std::vector<Clip> clipsWithoutBytes(StudioStore& store);
void setBytes(StudioStore& store, ClipID id, std::int64_t bytes);

// Every table's rows as sorted texts, for comparing two states of a
// studio within one run of the program.
std::map<std::string, std::vector<std::string>> contents(StudioStore& store, const std::set<std::string>& skip);

} // namespace tarnix
