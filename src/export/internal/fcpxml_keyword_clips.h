#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "export/fcpxml_item.h"
#include "export/internal/fcpxml_resources.h"

namespace tarnix::FCPXML {

// The event's keyword clips: one asset clip over each whole source clip
// that has keyworded selects, with a keyword range per select. Stills and
// clips without an asset are left out.
std::string keywordClips(const std::vector<Item>& items, Resources& resources);

// The distinct moments and chapters the items carry as keywords.
struct CollectionNames {
    std::vector<std::string> moments;
    std::vector<std::string> chapters;
};
CollectionNames collectionNames(const std::vector<Item>& items);

// The "Parts of the day" and "Moments" folders of keyword collections.
std::string keywordCollections(const CollectionNames& names);

} // namespace tarnix::FCPXML
