#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/vector_model.h"

namespace tarnix {

class QueryVectorCache;
class SearchIndex;
class Studio;
struct ElsewhereIndex;
struct IndexLoader;
struct SearchCaches;

// The other projects' shot vectors, built for the current project `focus`
// under the index generation `generation`.
struct ElsewhereCache {
    std::int64_t generation = 0;
    ProjectID focus;
    std::shared_ptr<const ElsewhereIndex> index;
};

// The search's state in the studio: the index of the projects in search,
// what it is folding in, and what searches derive from it and keep. The
// index, its loader and the caches are held behind their declarations, so
// that a change inside them rebuilds only the code that reads them; outside
// the search area the index is read through searchIndex
// (core/search/search_index.h) and its changes told through
// core/studio/index_invalidation.h.
struct SearchState {
    SearchState();
    ~SearchState();
    SearchState(const SearchState&) = delete;
    SearchState& operator=(const SearchState&) = delete;

    // Raised right before onIndexChanged, so that readers can tell what they
    // derived is out of date.
    std::int64_t indexGeneration = 0;

    // The search index of the projects in search; only the loader replaces
    // it, folds and flag updates change it in place.
    std::unique_ptr<SearchIndex> index;
    // Raised by dropSearchCaches after every change of the index, so that a
    // fold can tell the index changed while it read.
    std::int64_t indexChanges = 0;
    // Clips the indexer finished that are not folded in yet.
    std::unordered_set<ClipID> pendingClips;
    // Set while the stored frame vectors were made by another model than the
    // running embedder: reloads then yield the empty index, folds are skipped.
    std::optional<VectorModelMismatch> vectorMismatch;

    // The wait before the next fold of finished clips into the search index.
    std::optional<std::jthread> pendingFold;
    // Set while a fold reads the store off the main thread, holding what
    // waits for it to end (core/search/index_refresh.h); folds never overlap.
    std::optional<std::vector<std::function<void()>>> runningFold;

    // The query vectors of the image/text and rerank embedders, and the
    // learned adapter in use, which adapterLoaded says was read from the
    // store or trained since the studio opened.
    std::unique_ptr<QueryVectorCache> queryVectors;
    std::unique_ptr<QueryVectorCache> rerankQueryVectors;
    std::optional<std::vector<float>> adapterMatrix;
    bool adapterLoaded = false;
    std::unique_ptr<SearchCaches> searchCaches;
    std::optional<ElsewhereCache> elsewhereIndex;

    // Made by indexLoader on first use.
    std::unique_ptr<IndexLoader> loader;

    // Set where the studio is put together (core/service/studio_parts.cpp):
    // runs the people sweep when the speaker turns changed since the last
    // one, before a search that filters by speaker or person.
    std::function<void(Studio&)> ensureVoicesCurrent;
};

// After every change of the search index or of shot flags: drops what was
// derived from the index and counts the change in indexChanges.
void dropSearchCaches(Studio& studio);

// After the drives within reach changed: which copy of a duplicate a search
// prefers depends on them, so it is worked out again.
void forgetDuplicatePreference(Studio& studio);

} // namespace tarnix
