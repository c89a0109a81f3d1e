/*
 * Declares how callers read, write and replace a clip's frames by span, along with two upkeep
 * steps for a whole studio.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/base/id.h"
#include "store/frame.h"
#include "store/studio_store.h"
#include "store/value.h"

namespace tarnix {

// Frame spans.
std::int64_t spanCount(StudioStore& store, ClipID id);
std::vector<Frame> frameSpans(StudioStore& store, ClipID id);
// Gives nullopt when the blobs disagree on the number of frames.
std::optional<std::vector<Frame>> decodeFrameSpan(ByteView times, ByteView crops, ByteView vectors);
void writeFrameSpan(StudioStore& store, ClipID id, const std::vector<Frame>& frames);
void replaceFramesFrom(StudioStore& store, ClipID id, const std::vector<Frame>& frames, double from);
void moveFramesIntoSpans(StudioStore& store);
void rebuildPageSize(StudioStore& store);

} // namespace tarnix
