#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/footage/file_stamp.h"
#include "domain/time/source_timecode.h"
#include "store/studio_store.h"
#include "store/value.h"

namespace tarnix {

// Clip rows.
std::optional<Clip> clip(StudioStore& store, ClipID id);
std::vector<Clip> clipsIn(StudioStore& store, ProjectID project);
std::vector<Clip> clipsWithState(StudioStore& store, IndexState state);
std::vector<Clip> clipsWithoutTimecode(StudioStore& store);
// The size and modification time are the file's as the import saw it.
std::optional<Clip> addClip(StudioStore& store, ProjectID project, const std::string& path,
                            const std::optional<Bytes>& bookmark, MediaKind kind, std::optional<std::int64_t> bytes,
                            std::optional<double> modifiedAt = std::nullopt);
std::optional<Bytes> bookmark(StudioStore& store, ClipID id);
bool refreshBookmark(StudioStore& store, ProjectID project, const std::string& path,
                     const std::optional<Bytes>& bookmark);
std::int64_t setBookmarks(StudioStore& store, const std::vector<std::pair<std::string, Bytes>>& pairs);
std::vector<std::string> paths(StudioStore& store, std::string folder);
// The clip rows, over all projects, that have the path.
std::vector<ClipID> clipsAt(StudioStore& store, const std::string& path);
void updateClipProbe(StudioStore& store, ClipID id, double duration, double fps, std::int64_t width,
                     std::int64_t height, MediaKind kind, bool hasAudio, const std::optional<std::string>& cameraModel,
                     std::optional<Date> recordedAt);
void setTimecode(StudioStore& store, ClipID id, const std::optional<SourceTimecode>& timecode,
                 const std::optional<std::string>& reel);
void setHasAudio(StudioStore& store, ClipID id, bool hasAudio);
// The file's size and modification time as last looked at: at its import,
// then as the pictures were read from it. Clips without a row are left out.
std::unordered_map<ClipID, FileStamp> fileStamps(StudioStore& store, const std::vector<ClipID>& clips);
void setFileStamp(StudioStore& store, ClipID id, const FileStamp& stamp);
// Of the clips, those a live indexer, sync pass or other process holds.
std::vector<ClipID> heldClips(StudioStore& store, const std::vector<ClipID>& clips, Date now);
void setIndexState(StudioStore& store, ClipID id, IndexState state, const std::optional<std::string>& error);

} // namespace tarnix
