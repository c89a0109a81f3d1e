#pragma once

#include <cstdint>
#include <optional>

#include "domain/base/id.h"
#include "domain/footage/picture.h"
#include "media/embed/embedder.h"

namespace tarnix {

class Studio;

// Gives the project's indexed clips that lack frames of the rerank model
// such frames: the centred square of a frame every 2 seconds, embedded by
// the reranker, replacing the clip's rerank rows of any model. Returns how
// many clips it listed; after them the index is reloaded on the next
// search. Throws the first error met (store, file, frames, embedder);
// clips finished before keep their rows.
std::int64_t encodeRerankFrames(Studio& studio, ProjectID project, const Embedder& reranker);

// The command "refresh_rerank": encodeRerankFrames with the studio's
// reranker; 0 at once without one.
std::int64_t refreshRerankVariant(Studio& studio, ProjectID project);

// The centred square of side min(width, height); the picture itself when it
// is square.
std::optional<Picture> centredSquare(const Picture& picture);

} // namespace tarnix
