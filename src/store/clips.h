#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
// What is kept of the clip's file: its size and modification time as last
// looked at (at its import, then as the pictures were read from it), the
// fingerprint of its content, and whether it was found changed. Nothing
// when the clip has no row.
std::optional<KeptFile> keptFile(StudioStore& store, ClipID id);
// The file as a look found it, with the content the clip's shots were read
// from: no longer changed.
void setFileStamp(StudioStore& store, ClipID id, const FileStamp& stamp, const std::optional<std::string>& fingerprint);
// The file's content is no longer what the clip's shots were read from; the
// clip is left as it is.
void markFileChanged(StudioStore& store, ClipID id);
// Of all clips, those marked so.
std::unordered_set<ClipID> clipsWithChangedFiles(StudioStore& store);
// Whether the user made anything on the clip's shots that shots detected
// anew would lose: a place in a stack (with its moment and outcomes), a
// note, a reject, a seen mark, search feedback.
bool holdsUserWork(StudioStore& store, ClipID id);
// Of the clips, those a live indexer, sync pass or other process holds.
std::vector<ClipID> heldClips(StudioStore& store, const std::vector<ClipID>& clips, Date now);
void setIndexState(StudioStore& store, ClipID id, IndexState state, const std::optional<std::string>& error);

} // namespace tarnix
