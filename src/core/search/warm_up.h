#pragma once

namespace tarnix {

class Studio;

// Starts loading the towers of the studio's embedder and reranker ahead of
// their first use and returns at once. The loads run off the main thread,
// one after another: the embedder's text tower, the reranker's, then the
// embedder's image tower and the reranker's, so that the first search waits
// least. Each load is timed and logged as a run of runCommand named
// "load_model" with the detail "<embedder name> text" or "... image", its
// row written from the main thread; a failed load is dropped once its run
// is recorded, and the next one goes on. A studio closed meanwhile stops
// the warm-up after the load under way. Never fails.
void warmUpModels(Studio& studio);

// Starts loading the search index of the studio's search scope as the
// studio opens, its reads off the main thread (loadIndexAhead), unless it
// holds it already, so that the first search or export finds it loaded or
// waits only for the rest of the load; a failed read is logged and left to
// the first command that needs the index. Never fails.
void warmUpIndex(Studio& studio);

} // namespace tarnix
