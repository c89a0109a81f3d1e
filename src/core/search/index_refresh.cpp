#include "core/search/index_refresh.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "core/studio/studio.h"
#include "domain/moment_pack.h"
#include "store/index_entries.h"
#include "store/labels.h"
#include "store/projects.h"
#include "store/transcript_vectors.h"
#include "store/transcripts.h"
#include "store/usage.h"
#include "store/vector_models.h"

namespace tarnix {

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void announce(Studio& studio) {
    ++studio.indexGeneration;
    if (studio.onIndexChanged) studio.onIndexChanged();
}

void install(Studio& studio, SearchIndex index) {
    studio.index = std::move(index);
    dropSearchCaches(studio);
    announce(studio);
}

std::string failure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// What a build or fold reads beside the entries: the projects' tags and the
// clips' rule labels are read whole, the rest for the given scope.
template <class Scope>
void readAround(Studio& studio, IndexInputs& inputs, const Scope& scope) {
    for (Project& project : projects(*studio.store)) inputs.projectTags[project.id] = std::move(project.tags);
    if constexpr (std::is_same_v<Scope, std::vector<ProjectID>>) {
        inputs.soundEvents = soundEvents(*studio.store, scope);
        inputs.segments = transcriptsOfProjects(*studio.store, scope);
        if (sentenceVectorsUsable(studio)) inputs.transcriptVectors = transcriptVectors(*studio.store, scope);
    } else {
        inputs.soundEvents = soundEventsOfClips(*studio.store, scope);
        inputs.segments = transcriptsOfClips(*studio.store, scope);
        if (sentenceVectorsUsable(studio)) inputs.transcriptVectors = transcriptVectorsOfClips(*studio.store, scope);
    }
    for (auto& [clip, labels] : allClipLabels(*studio.store)) {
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

} // namespace

bool checkFrameVectorModel(Studio& studio) {
    const VectorModel running{studio.adapters.embedder->name(), studio.adapters.embedder->dimension()};
    const std::optional<VectorModel> stored = vectorModel(*studio.store, VectorFamily::frame);
    if (stored && !(*stored == running)) {
        if (!studio.vectorMismatch)
            studio.log.error("frame vectors held " + stored->description() + ", this build writes " +
                             running.description());
        studio.vectorMismatch.emplace(VectorFamily::frame, *stored, running);
        return false;
    }
    studio.vectorMismatch.reset();
    return true;
}

bool sentenceVectorsUsable(Studio& studio) {
    const auto& sentences = studio.adapters.sentences;
    if (!sentences) return false;
    const std::optional<VectorModel> stored = vectorModel(*studio.store, VectorFamily::sentence);
    return !stored || *stored == VectorModel{sentences->name(), sentences->dimension()};
}

std::unordered_map<ProjectID, std::vector<ChapterDefinition>> chapterDefinitions(
    Studio& studio, const std::vector<ProjectID>& projects) {
    std::unordered_map<ProjectID, std::vector<ChapterDefinition>> definitions;
    for (const ProjectID project : projects)
        definitions[project] = MomentPack::resolve(activeLabels(*studio.store, project).packs).first;
    return definitions;
}

bool reloadIndex(Studio& studio, const std::vector<ProjectID>& projects) {
    if (projects.empty()) {
        install(studio, SearchIndex{});
        return true;
    }
    ++studio.work.indexBuilds;
    const Clock::time_point start = Clock::now();
    IndexInputs inputs;
    try {
        if (!checkFrameVectorModel(studio)) {
            install(studio, SearchIndex{});
            return true;
        }
        inputs.entries = indexEntries(*studio.store, projects);
        readAround(studio, inputs, projects);
        inputs.chapterDefinitions = chapterDefinitions(studio, projects);
    } catch (...) {
        studio.log.error("index reload failed: " + failure(std::current_exception()));
        return false;
    }
    install(studio, SearchIndex::build(std::move(inputs)));
    // The new index is in place whatever becomes of its timing row: a false
    // answer would only make every search build it again.
    try {
        recordTiming(*studio.store, "reload_index", millisecondsSince(start),
                     "shots=" + std::to_string(studio.index.size()));
    } catch (...) {
        studio.log.error("index reload failed: " + failure(std::current_exception()));
    }
    return true;
}

void clipFinished(Studio& studio, ClipID clip) { studio.pendingClips.insert(clip); }

void foldIndex(Studio& studio) {
    std::unordered_set<ClipID> taken = std::exchange(studio.pendingClips, {});
    if (taken.empty()) return;
    IndexLoader& loader = indexLoader(studio);
    if (loader.stale || loader.loaded.empty() || studio.vectorMismatch) {
        announce(studio);
        return;
    }
    const Clock::time_point start = Clock::now();
    // The reads and the fold run in one go on the main thread, so nothing
    // can change the index between them.
    IndexInputs update;
    std::unordered_set<ClipID> touched;
    try {
        const std::unordered_set<ProjectID> loaded(loader.loaded.begin(), loader.loaded.end());
        for (IndexEntry& entry : indexEntriesOfClips(*studio.store, std::vector<ClipID>(taken.begin(), taken.end())))
            if (loaded.contains(entry.clip.projectID)) update.entries.push_back(std::move(entry));
        for (const IndexEntry& entry : update.entries) touched.insert(entry.clip.id);
        for (const AttributeValues& values : studio.index.allValues())
            if (taken.contains(values.entry.clip.id)) touched.insert(values.entry.clip.id);
        if (touched.empty()) {
            announce(studio);
            return;
        }
        readAround(studio, update, std::vector<ClipID>(touched.begin(), touched.end()));
    } catch (...) {
        studio.log.error("index fold failed: " + failure(std::current_exception()));
        reloadInstead(studio);
        return;
    }
    const std::size_t shots = update.entries.size();
    const bool folded = studio.index.fold(std::move(update), touched);
    dropSearchCaches(studio);
    if (!folded) {
        reloadInstead(studio);
        return;
    }
    announce(studio);
    studio.work.folds += static_cast<std::int64_t>(touched.size());
    try {
        recordTiming(*studio.store, "fold_index", millisecondsSince(start),
                     "clips=" + std::to_string(touched.size()) + " shots=" + std::to_string(shots));
    } catch (...) {
        studio.log.error("index fold failed: " + failure(std::current_exception()));
        loader.load();
    }
}

} // namespace tarnix
