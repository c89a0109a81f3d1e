/*
 * Declares the storing of shot attributes and the search over their text. Callers fill a
 * ShotAttributes for each shot and write one or a batch; searches answer shot ids, with or without
 * ranks.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/shot.h"
#include "store/studio_store.h"

namespace tarnix {

// Shot attributes and shot text search.
struct ShotAttributes {
    ShotID shot;
    // Writing adds or overwrites the keys given; a key left out keeps its stored value.
    std::map<std::string, double> numbers;
    // The text under the key 'text' also goes into the full-text index.
    std::map<std::string, std::string> texts;
};

void writeShotAttributes(StudioStore& store, ShotID shot, const std::map<std::string, double>& numbers,
                         const std::map<std::string, std::string>& texts);
void writeAttributesOfShots(StudioStore& store, const std::vector<ShotAttributes>& shots);
std::int64_t deleteShotAttribute(StudioStore& store, const std::string& key);
std::map<std::string, std::unordered_map<ShotID, std::string>> shotTexts(StudioStore& store,
                                                                         const std::vector<std::string>& keys);
std::vector<ShotID> allShotIDs(StudioStore& store);
std::vector<ClipID> videoClipsNotMoved(StudioStore& store);

// bm25 ranks: lower is a better match.
std::unordered_map<ShotID, double> searchShotText(StudioStore& store, std::string_view text);
// For callers that need to know which shots match, not how well.
std::unordered_set<ShotID> shotTextMatches(StudioStore& store, std::string_view text);

} // namespace tarnix
