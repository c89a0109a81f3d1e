#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/fcpxml_item.h"
#include "export/internal/fcpxml_resources.h"

namespace tarnix::FCPXML {

// The angle sources that may form a multicam group: none unless multicam
// export is on and the select is video; no stills, each clip once, never the
// select's own clip.
std::vector<Source> angleSources(const Item& item, const ExportOptions& options);
// The group a select is exported in: the sync group it carries without its
// stills, or one formed from its angle sources; none for a plain clip.
std::optional<Multicam> multicamGroup(const Item& item, const ExportOptions& options);
// Throws ExportError::offline with every clip whose file is not there.
void requireOnline(const std::vector<Clip>& clips);

// The multicam media written for a group, as the spine finds it.
struct Written {
    std::string id;
    FrameDuration frame;
    Multicam group;
    std::vector<std::string> angleIDs; // in angle order
    std::unordered_map<ClipID, std::int64_t> offsets; // each clip's start on the media, in its frames
};

// The multicam media of one document, one per distinct group.
struct MulticamMedia {
    std::unordered_map<Multicam, std::size_t> index; // into written
    std::vector<Written> written;
    std::vector<std::string> elements; // media element texts without a final line feed
};

// The media of the select's group, written the first time the group comes;
// every clip of the group must already have its asset.
std::optional<Written> multicamMedia(const Item& item, const ExportOptions& options, MulticamMedia& media,
                                     Resources& resources);

} // namespace tarnix::FCPXML
