#include "core/search/index_refresh.h"

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "core/indexing/indexer.h"
#include "core/search/default_filters.h"
#include "core/search/index_loader.h"
#include "core/search/search_caches.h"
#include "core/search/search_index.h"
#include "core/search/search_state.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/stopping.h"
#include "domain/coverage/moment_pack.h"
#include "media/embed/embedder.h"
#include "media/embed/text_embedder.h"
#include "store/index_entries.h"
#include "store/labels.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "store/transcript_vectors.h"
#include "store/transcripts.h"
#include "store/usage.h"
#include "store/vector_models.h"

namespace tarnix {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough to take the clips a burst of lanes finishes together into
// one fold.
constexpr auto foldDelay = 250ms;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void announce(Studio& studio) { announceIndexChange(studio); }

// A built index with what searches derive from it, made together so that
// the first search after a load derives nothing.
struct LoadedIndex {
    SearchIndex index;
    SearchCaches derived;
};

void install(Studio& studio, LoadedIndex loaded) {
    *studio.search.index = std::move(loaded.index);
    dropSearchCaches(studio);
    studio.search.searchCaches->adopt(std::move(loaded.derived));
    announce(studio);
}

// What a build or fold reads beside the entries: the projects' tags and the
// clips' rule labels are read whole, the rest for the given scope. Touches
// nothing of the studio, so a fold runs it off the main thread.
template <class Scope>
void readAround(StudioStore& store, const TextEmbedder* sentences, IndexInputs& inputs, const Scope& scope) {
    for (Project& project : projects(store)) inputs.projectTags[project.id] = std::move(project.tags);
    if constexpr (std::is_same_v<Scope, std::vector<ProjectID>>) {
        inputs.soundEvents = soundEvents(store, scope);
        inputs.segments = transcriptsOfProjects(store, scope);
        if (sentenceVectorsUsable(store, sentences)) inputs.transcriptVectors = transcriptVectors(store, scope);
    } else {
        inputs.soundEvents = soundEventsOfClips(store, scope);
        inputs.segments = transcriptsOfClips(store, scope);
        if (sentenceVectorsUsable(store, sentences)) inputs.transcriptVectors = transcriptVectorsOfClips(store, scope);
    }
    for (auto& [clip, labels] : allClipLabels(store)) {
        auto& pairs = inputs.clipLabels[clip];
        for (ClipLabel& label : labels) pairs.emplace_back(std::move(label.attribute), std::move(label.value));
    }
}

// A fold that cannot be trusted hands over to a full reload. Marking the
// loader stale first makes that load rebuild: a load of the projects already
// loaded under a fresh loader returns at once, leaving deleted shots in the
// index and new ones out of it.
void reloadInstead(Studio& studio) {
    IndexLoader& loader = indexLoader(studio);
    loader.markStale();
    loader.load();
}

// The index changed under the reads of this many attempts in a row: the
// fold hands over to a reload.
constexpr int foldAttempts = 3;

// What the reads of one fold attempt need, taken on the main thread: they
// run off it and touch nothing of the studio.
struct FoldScope {
    std::shared_ptr<StudioStore> store;
    std::shared_ptr<const TextEmbedder> sentences;
    std::vector<ClipID> taken;
    std::unordered_set<ProjectID> loaded;
    // The taken clips the index held entries of when the attempt began.
    std::unordered_set<ClipID> indexed;
};

// The re-read entries of the touched clips and what goes around them.
struct FoldReads {
    IndexInputs update;
    std::unordered_set<ClipID> touched;
};

FoldScope foldScope(Studio& studio, const std::unordered_set<ClipID>& taken) {
    FoldScope scope{studio.store, studio.adapters.sentences, {taken.begin(), taken.end()}, {}, {}};
    const std::vector<ProjectID>& loaded = indexLoader(studio).loaded;
    scope.loaded.insert(loaded.begin(), loaded.end());
    for (const AttributeValues& values : studio.search.index->allValues())
        if (taken.contains(values.entry.clip.id)) scope.indexed.insert(values.entry.clip.id);
    return scope;
}

// Off the main thread. The store answers entries of indexed clips only, so
// a clip that is being indexed again leaves the index with this fold.
FoldReads readFold(const FoldScope& scope, std::stop_token stop) {
    FoldReads reads;
    for (IndexEntry& entry : indexEntriesOfClips(*scope.store, scope.taken))
        if (scope.loaded.contains(entry.clip.projectID)) reads.update.entries.push_back(std::move(entry));
    reads.touched = scope.indexed;
    for (const IndexEntry& entry : reads.update.entries) reads.touched.insert(entry.clip.id);
    if (reads.touched.empty()) return reads;
    throwIfStopped(stop);
    readAround(*scope.store, scope.sentences.get(), reads.update,
               std::vector<ClipID>(reads.touched.begin(), reads.touched.end()));
    return reads;
}

// Reads that no change of the index overtook, folded in on the main thread.
void applyFold(Studio& studio, FoldReads reads, Clock::time_point start) {
    if (reads.touched.empty()) {
        announce(studio);
        return;
    }
    const std::size_t clips = reads.touched.size();
    const std::size_t shots = reads.update.entries.size();
    const bool folded = studio.search.index->fold(std::move(reads.update), reads.touched);
    dropSearchCaches(studio);
    if (!folded) {
        reloadInstead(studio);
        return;
    }
    announce(studio);
    studio.work.folds += static_cast<std::int64_t>(clips);
    try {
        recordTiming(*studio.store, "fold_index", millisecondsSince(start),
                     "clips=" + std::to_string(clips) + " shots=" + std::to_string(shots));
    } catch (...) {
        studio.log.error("index fold failed: " + errorText(std::current_exception()));
        indexLoader(studio).load();
    }
}

void runAll(std::vector<std::function<void()>>& calls) {
    for (std::function<void()>& call : calls) call();
}

void attemptFold(Studio& studio, std::unordered_set<ClipID> taken, Clock::time_point start, int attempt);

void startFold(Studio& studio, std::vector<std::function<void()>> waiting) {
    std::unordered_set<ClipID> taken = std::exchange(studio.search.pendingClips, {});
    if (taken.empty()) {
        runAll(waiting);
        return;
    }
    studio.search.runningFold = std::move(waiting);
    attemptFold(studio, std::move(taken), Clock::now(), 1);
}

void endFold(Studio& studio) {
    std::vector<std::function<void()>> waiting = std::move(*studio.search.runningFold);
    studio.search.runningFold.reset();
    // Clips noted during the reads are folded now, unless nothing waits for
    // them and their own wait for a fold is still pending.
    if (waiting.empty() && studio.search.pendingFold) return;
    startFold(studio, std::move(waiting));
}

void attemptFold(Studio& studio, std::unordered_set<ClipID> taken, Clock::time_point start, int attempt) {
    const IndexLoader& loader = indexLoader(studio);
    if (loader.loadingAhead()) {
        // Its reads may have passed these clips already: they wait for it,
        // and what waited for this fold is handed over to it.
        studio.search.pendingClips.insert(taken.begin(), taken.end());
        announce(studio);
        std::vector<std::function<void()>> waiting = std::move(*studio.search.runningFold);
        studio.search.runningFold.reset();
        runAll(waiting);
        return;
    }
    // Asked again before every attempt: a reload between two may have left
    // the index empty for stored vectors of another model.
    if (loader.stale || loader.loaded.empty() || studio.search.vectorMismatch) {
        // The clips are dropped, as the next load reads them anyway.
        announce(studio);
        endFold(studio);
        return;
    }
    const std::int64_t changes = studio.search.indexChanges;
    FoldScope scope = foldScope(studio, taken);
    inBackground(
        studio, [scope = std::move(scope)](std::stop_token stop) { return readFold(scope, stop); },
        [taken = std::move(taken), start, attempt, changes](Studio& studio, std::future<FoldReads> outcome) mutable {
            std::optional<FoldReads> reads;
            try {
                reads = outcome.get();
            } catch (...) {
                studio.log.error("index fold failed: " + errorText(std::current_exception()));
                reloadInstead(studio);
                endFold(studio);
                return;
            }
            if (studio.search.indexChanges == changes) {
                applyFold(studio, std::move(*reads), start);
            } else if (attempt < foldAttempts) {
                attemptFold(studio, std::move(taken), start, attempt + 1);
                return;
            } else {
                reloadInstead(studio);
            }
            endFold(studio);
        });
}

} // namespace

bool checkFrameVectorModel(Studio& studio) {
    const VectorModel running{studio.adapters.embedder->name(), studio.adapters.embedder->dimension()};
    const std::optional<VectorModel> stored = vectorModel(*studio.store, VectorFamily::frame);
    if (stored && !(*stored == running)) {
        if (!studio.search.vectorMismatch)
            studio.log.error("frame vectors held " + stored->description() + ", this build writes " +
                             running.description());
        studio.search.vectorMismatch.emplace(VectorFamily::frame, *stored, running);
        return false;
    }
    studio.search.vectorMismatch.reset();
    return true;
}

bool sentenceVectorsUsable(StudioStore& store, const TextEmbedder* sentences) {
    if (!sentences) return false;
    const std::optional<VectorModel> stored = vectorModel(store, VectorFamily::sentence);
    return !stored || *stored == VectorModel{sentences->name(), sentences->dimension()};
}

std::unordered_map<ProjectID, std::vector<ChapterDefinition>> chapterDefinitions(
    StudioStore& store, const std::vector<ProjectID>& projects) {
    std::unordered_map<ProjectID, std::vector<ChapterDefinition>> definitions;
    for (const ProjectID project : projects)
        definitions[project] = MomentPack::resolve(activeLabels(store, project).packs).first;
    return definitions;
}

namespace {

// What a reload reads, built into an index. Touches nothing of the studio,
// so a load ahead runs it off the main thread; stops between its reads when
// asked to.
LoadedIndex readIndex(StudioStore& store, const TextEmbedder* sentences, const std::vector<ProjectID>& projects,
                      std::stop_token stop) {
    IndexInputs inputs;
    inputs.entries = indexEntries(store, projects);
    throwIfStopped(stop);
    readAround(store, sentences, inputs, projects);
    throwIfStopped(stop);
    inputs.chapterDefinitions = chapterDefinitions(store, projects);
    throwIfStopped(stop);
    SearchIndex index = SearchIndex::build(std::move(inputs));
    throwIfStopped(stop);
    SearchCaches derived = derivedForSearch(index);
    return {std::move(index), std::move(derived)};
}

// Puts the index `read` gives in place of the studio's, on the main thread.
bool finishReload(Studio& studio, const std::function<LoadedIndex()>& read, Clock::time_point start) {
    ++studio.work.indexBuilds;
    std::optional<LoadedIndex> index;
    try {
        index = checkFrameVectorModel(studio) ? read() : LoadedIndex{};
    } catch (...) {
        studio.log.error("index reload failed: " + errorText(std::current_exception()));
        return false;
    }
    const bool mismatch = studio.search.vectorMismatch.has_value();
    install(studio, std::move(*index));
    if (mismatch) return true;
    // The new index is in place whatever becomes of its timing row: a false
    // answer would only make every search build it again.
    try {
        recordTiming(*studio.store, "reload_index", millisecondsSince(start),
                     "shots=" + std::to_string(studio.search.index->size()));
    } catch (...) {
        studio.log.error("index reload failed: " + errorText(std::current_exception()));
    }
    return true;
}

} // namespace

bool reloadIndex(Studio& studio, const std::vector<ProjectID>& projects) {
    if (projects.empty()) {
        install(studio, {});
        return true;
    }
    const Clock::time_point start = Clock::now();
    return finishReload(
        studio, [&] { return readIndex(*studio.store, studio.adapters.sentences.get(), projects, {}); }, start);
}

void loadIndexAhead(Studio& studio, const std::vector<ProjectID>& projects) {
    IndexLoader& loader = indexLoader(studio);
    if (projects.empty() || loader.holds(projects)) return;
    const Clock::time_point start = Clock::now();
    auto reads = std::make_shared<std::promise<LoadedIndex>>();
    // Taken once, by whichever load ends up finishing the build.
    auto index = std::make_shared<std::future<LoadedIndex>>(reads->get_future());
    IndexLoader::Ahead ahead{projects,
                             [&studio, index, start] {
                                 return finishReload(
                                     studio, [&index] { return index->get(); }, start);
                             },
                             {}};
    const std::stop_source stop = ahead.stop;
    loader.loadAhead(std::move(ahead));
    inBackground(
        studio,
        [reads, stop, projects, store = studio.store, sentences = studio.adapters.sentences](std::stop_token closing) {
            // The studio's close stops the reads as a newer load does.
            const std::stop_callback closed(closing, [stop]() mutable { stop.request_stop(); });
            try {
                reads->set_value(readIndex(*store, sentences.get(), projects, stop.get_token()));
            } catch (...) {
                reads->set_exception(std::current_exception());
            }
        },
        [stop, projects](Studio& studio, std::future<void>) {
            if (indexLoader(studio).aheadRead(stop)) loadIndexAhead(studio, projects);
            // Clips finished during the reads waited for them.
            if (!studio.search.pendingClips.empty()) foldIndex(studio);
        });
}

void clipFinished(Studio& studio, ClipID clip) { studio.search.pendingClips.insert(clip); }

void foldIndex(Studio& studio, std::function<void()> then) {
    if (studio.search.runningFold) {
        if (then) studio.search.runningFold->push_back(std::move(then));
        return;
    }
    std::vector<std::function<void()>> waiting;
    if (then) waiting.push_back(std::move(then));
    startFold(studio, std::move(waiting));
}

void foldPendingNow(Studio& studio) {
    if (studio.search.runningFold) {
        // Its clips are out of pendingClips and its reads not yet in: only
        // a reload is sure to hold them.
        reloadInstead(studio);
        return;
    }
    if (studio.search.pendingClips.empty()) return;
    const IndexLoader& loader = indexLoader(studio);
    // A load to come reads the clips anyway.
    if (loader.stale || loader.loaded.empty() || studio.search.vectorMismatch) return;
    const std::unordered_set<ClipID> taken = std::exchange(studio.search.pendingClips, {});
    const Clock::time_point start = Clock::now();
    std::optional<FoldReads> reads;
    try {
        reads = readFold(foldScope(studio, taken), std::stop_token{});
    } catch (...) {
        studio.log.error("index fold failed: " + errorText(std::current_exception()));
        reloadInstead(studio);
        return;
    }
    applyFold(studio, std::move(*reads), start);
}

void scheduleFold(Studio& studio, ClipID clip) {
    clipFinished(studio, clip);
    if (studio.search.pendingFold) return;
    studio.search.pendingFold = std::jthread([&studio, lifetime = studio.lifetime()](std::stop_token stop) {
        studio.indexer.clock.sleep(foldDelay, stop);
        if (stop.stop_requested()) return;
        studio.mainQueue.post([&studio, lifetime] {
            // The index is rebuilt at the next launch; a quit does not wait
            // for its fold.
            if (lifetime.expired() || studio.mainQueue.closing()) return;
            // Emptied first, so that a clip finishing during the fold waits
            // for a fold of its own.
            studio.search.pendingFold.reset();
            foldIndex(studio);
        });
    });
}

} // namespace tarnix
