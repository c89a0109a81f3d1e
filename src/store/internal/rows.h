/*
 * Keeps the column lists of clips, faces and projects in one place with the functions that turn
 * rows and vector blobs into domain values. The selects stop before any WHERE, so a caller can
 * append its own condition and order.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/footage/clip.h"
#include "domain/time/source_timecode.h"
#include "store/connection.h"
#include "store/studio_store.h"
#include "store/value.h"

namespace tarnix {

// A Statement is read by column number, so a new column belongs at the end; one put in the middle
// shifts the columns after it.
inline const std::string clipSelect =
    "SELECT id, project_id, path, filename, duration, fps, width, height, camera_model, recorded_at, index_state, "
    "index_error, kind, has_audio, index_through, audio_state, camera_label, excluded, weight, face_state, "
    "tc_start_frames, tc_rate_num, tc_rate_den, tc_drop, reel, volume_id FROM clip";
inline const std::string faceSelect =
    "SELECT id, clip_id, shot_id, time, x, y, w, h, quality, person_id, assigned FROM face";
inline const std::string projectSelect = "SELECT id, name, tags, in_search, created_at, opened_at FROM project";

// Rows and vectors.
inline constexpr std::size_t vectorBytes = StudioStore::vectorValues * sizeof(float);
Clip clipFromRow(const Statement& row);
// In clipSelect the timecode columns begin at column 20, tc_start_frames.
std::optional<SourceTimecode> timecodeFromRow(const Statement& row, int first);
Bytes vectorBlob(const std::vector<float>& values);
std::optional<std::vector<float>> decodeVector(ByteView blob);
std::vector<Clip> selectClips(StudioStore& store, const std::string& tail, const std::vector<Value>& values);
inline std::string firstColumnText(const Statement& row) { return row.text(0); }

} // namespace tarnix
