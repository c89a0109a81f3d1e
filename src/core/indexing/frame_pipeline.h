#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/indexing/frame_index.h"
#include "core/indexing/indexer.h"
#include "domain/footage/picture.h"
#include "media/media_source.h"

namespace tarnix {

// Every picture is sampled, embedded and kept as a proxy at this size.
inline constexpr std::int64_t sampleSide = 720;
inline constexpr double frameInterval = 0.5;
// Seconds between the centre frames that also get a rerank vector.
inline constexpr double rerankInterval = 2.0;

// Decodes the clip's sampled frames after the resume point, hands their
// crops to the inference queues without waiting, and collects the oldest
// frame whenever the window of frames in flight is full, so that decoding,
// embedding and the checkpoints overlap; the frames' pictures become the
// clip's proxy spans on the way. Leaves the rows after the last checkpoint
// in the buffers. A stop request ends it with operation_canceled. Returns
// what the read found at the end of the file's data (MediaSource::frames).
std::optional<DataEnd> runFramePipeline(Indexer& indexer, ClipID id, const std::filesystem::path& file, double duration,
                                        double resumeFrom, FrameBuffers& buffers, std::stop_token stop);

// Writes one proxy span file of the clip; its size, or 0 when nothing was
// written (no encoder, no pictures, or a failure, which is logged).
std::int64_t writeProxySpan(Indexer& indexer, const std::vector<Picture>& pictures, ClipID clip, std::int64_t span);

} // namespace tarnix
