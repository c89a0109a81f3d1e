#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "store/frames.h"
#include "store/studio_store.h"
#include "store/value.h"

namespace tarnix {

// The number of frames of a span whose blobs add up (8 bytes of time, 1 of
// crop and 3,072 of vector a frame); none, logged, for one that does not.
std::optional<std::size_t> frameSpanRows(ByteView times, ByteView crops, std::size_t vectorBytes);
void moveFrameBatch(StudioStore& store, const std::vector<std::int64_t>& clipIDs);

} // namespace tarnix
