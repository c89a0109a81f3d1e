#pragma once

#include <filesystem>
#include <memory>
#include <stop_token>
#include <vector>

#include "core/indexing/indexer.h"
#include "core/indexing/shot_labeler.h"
#include "core/indexing/shot_segmentation.h"
#include "domain/footage/shot.h"

namespace tarnix {

// Writes every stored shot's attributes: its motion, what the frame
// analyzer reads in its keyframe (faces, face size, luma, sharpness, text)
// and, with a labeller, its labels. Keyframes come from the proxies when the
// analyzer works at proxy size and from the source otherwise, each falling
// back on the other; a keyframe neither gives leaves its shot with motion
// and labels only. A failed attribute write is thrown; a stop request ends
// it with operation_canceled.
void attributeShots(Indexer& indexer, ClipID id, const std::filesystem::path& file, const std::vector<Shot>& shots,
                    const std::vector<CutShot>& segments, const std::vector<TimedEmbedding>& centres,
                    const ShotLabeler* labeler, std::stop_token stop);

} // namespace tarnix
