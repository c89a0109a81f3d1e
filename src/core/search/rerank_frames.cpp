/*
 * Fills in the rerank embeddings a project's clips lack: it samples each clip's frames, crops them
 * to a centred square, embeds them and stores them clip by clip. The index is marked stale once
 * after the last clip, so that the next load picks up the new rows.
 */
#include "core/search/rerank_frames.h"

#include <algorithm>
#include <string>

#include "core/search/index_loader.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "media/embed/embedder.h"
#include "media/media_source.h"
#include "store/shots.h"

namespace tarnix {

// For 1920 x 1080 the side is 1080 and the offset (1920 - 1080) / 2 = 420, so columns 420 to 1499
// remain. An odd difference rounds down, leaving the extra pixel to be cut from the right or
// bottom.
std::optional<Picture> centredSquare(const Picture& picture) {
    const std::int64_t side = std::min(picture.width(), picture.height());
    const std::int64_t offset = (std::max(picture.width(), picture.height()) - side) / 2;
    if (picture.width() == picture.height()) return picture;
    return picture.width() > picture.height() ? picture.cropped(offset, 0, side, side)
                                              : picture.cropped(0, offset, side, side);
}

std::int64_t encodeRerankFrames(Studio& studio, ProjectID project, const Embedder& reranker) {
    const std::string model = reranker.name();
    const std::vector<Clip> clips = clipsMissingRerank(*studio.store, project, model);
    // With nothing to encode the index stays valid and no reload is caused.
    if (clips.empty()) return 0;
    for (const Clip& clip : clips) {
        std::vector<TimedEmbedding> frames;
        studio.adapters.media->sampledFrames(clip.path, clip.duration, 2, 720, 0, [&](const SampledFrame& frame) {
            // A frame that yields no square is left out; the clip keeps its other frames.
            if (const auto square = centredSquare(frame.image))
                frames.push_back({frame.time, reranker.embedPicture(*square)});
            return true;
        });
        // Written only once the whole clip has been sampled and embedded, so an error midway
        // leaves this clip's earlier rows in place.
        replaceRerankFrames(*studio.store, clip.id, reranker.name(), frames);
    }
    markIndexStale(studio);
    return static_cast<std::int64_t>(clips.size());
}

std::int64_t refreshRerankVariant(Studio& studio, ProjectID project) {
    if (!studio.adapters.reranker) return 0;
    // An own reference keeps the embedder alive for the whole run, even if the studio's is
    // replaced meanwhile.
    const std::shared_ptr<const Embedder> reranker = studio.adapters.reranker;
    return runCommand(studio, "refresh_rerank", std::string(),
                      [&] { return encodeRerankFrames(studio, project, *reranker); });
}

} // namespace tarnix
