#pragma once

#include "core/studio/studio.h"

namespace tarnix {

// Loads the towers of the studio's embedder and reranker ahead of their
// first use, one after another: the embedder's text tower, the reranker's,
// then the embedder's image tower and the reranker's, so that the first
// search waits least. Each load is a run of runCommand named "load_model"
// with the detail "<embedder name> text" or "... image"; a failed load is
// dropped once its run is recorded, and the next one goes on. The calling
// thread waits for the loads. Never fails.
void warmUpModels(Studio& studio);

} // namespace tarnix
