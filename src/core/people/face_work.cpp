/*
 * Carries out the face analysis switch and the matching thresholds, hands clips to the indexer and
 * works out what is shown of faces. The switch and the thresholds run as commands that write the
 * setting to the store, then start or drop indexer work or run the people sweep, and register an
 * undo step. Undo and redo go through the apply functions, which make the change without opening a
 * command or registering another step. Clusters, counts, covers and label clashes are worked out
 * from the store on each call.
 */
#include "core/people/face_work.h"

#include <array>
#include <charconv>

#include "core/indexing/indexer.h"
#include "core/indexing/work_queues.h"
#include "core/people/face_matching.h"
#include "core/people/people_state.h"
#include "core/people/people_sweep.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "domain/labels/label_category.h"
#include "domain/labels/label_vocabulary.h"
#include "store/clips.h"
#include "store/faces.h"
#include "store/labels.h"
#include "store/people.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// The shortest text that reads back as the same 32-bit float, or "default".
std::string thresholdText(std::optional<float> value) {
    if (!value) return "default";
    std::array<char, 32> text{};
    // to_chars writes no terminating zero, so the string is cut at the returned end. The shortest
    // form of a float needs far fewer than 32 characters: 0.4f gives 0.4.
    const auto end = std::to_chars(text.data(), text.data() + text.size(), *value).ptr;
    return std::string(text.data(), end);
}

} // namespace

void setFacesEnabled(Studio& studio, bool enabled, bool discard) {
    const char* detail = enabled ? "on" : (discard ? "off+discard" : "off");
    runCommand(studio, "set_faces_enabled", std::string(detail), [&] {
        StudioStore& store = *studio.store;
        const bool previous = facesEnabled(store);
        tarnix::setFacesEnabled(store, enabled);
        if (enabled)
            resumeFaceWork(studio);
        else
            cancelFaces(studio.indexer);
        // The undo history goes too, since its steps hold ids of faces and people that are reset
        // here. Returning before registerUndo means the discard itself cannot be undone, and it
        // happens even if the switch already stood at this value.
        if (discard) {
            resetPeople(store);
            clearSpeakerAttributes(studio);
            dropPersonValues(studio);
            studio.undoManager.removeAllActions();
            invalidateIndex(studio);
            return;
        }
        // Switching to the value already stored still resumed or cancelled the work above, but
        // leaves no undo step.
        if (previous == enabled) return;
        registerUndo(studio, UndoStep{enabled ? "Turn On Faces" : "Turn Off Faces",
                                      [&studio, previous] { applyFacesEnabled(studio, previous); },
                                      [&studio, enabled] { applyFacesEnabled(studio, enabled); },
                                      {},
                                      {}});
    });
}

void applyFacesEnabled(Studio& studio, bool enabled) {
    tarnix::setFacesEnabled(*studio.store, enabled);
    if (enabled)
        resumeFaceWork(studio);
    else
        cancelFaces(studio.indexer);
}

void resumeFaceWork(Studio& studio) {
    queueSpeakerWork(studio);
    if (!studio.indexer.faces) return;
    StudioStore& store = *studio.store;
    const std::string model = studio.indexer.faces->name();
    // Must come before the clips are gathered below, so that those set back to pending here are
    // found in the same call.
    for (ClipID clip : clipsWithOtherFaceModel(store, model)) updateFaceState(store, clip, IndexState::pending);
    const Date now = Date::now();
    std::vector<ClipID> clips;
    for (IndexState state : {IndexState::pending, IndexState::indexing})
        for (const Clip& clip : clipsPendingFaces(store, state, studio.indexer.me, now)) clips.push_back(clip.id);
    enqueueFaces(studio.indexer, clips);
}

void setFaceThresholds(Studio& studio, std::optional<float> assign, std::optional<float> cluster) {
    const FaceCuts previous = faceCuts(*studio.store);
    const std::string detail = "assign=" + thresholdText(assign) + " cluster=" + thresholdText(cluster);
    runCommand(studio, "set_face_thresholds", detail, [&] {
        applyFaceCuts(studio, assign, cluster);
        registerUndo(studio, UndoStep{"Face Matching",
                                      [&studio, previous] { applyFaceCuts(studio, previous.match, previous.grouping); },
                                      [&studio, assign, cluster] { applyFaceCuts(studio, assign, cluster); },
                                      {},
                                      {}});
    });
}

void applyFaceCuts(Studio& studio, std::optional<float> assign, std::optional<float> cluster) {
    setFaceCuts(*studio.store, FaceCuts{assign, cluster});
    // faceOptions answers from this cache while it is filled, so the sweep below would still match
    // with the old thresholds if it were not emptied first.
    studio.people.cachedFaceOptions.reset();
    refreshVoices(studio);
}

std::vector<FaceCluster> faceClusters(Studio& studio) {
    return runCommand(studio, "face_clusters", std::nullopt, [&] {
        if (!studio.indexer.faces) return std::vector<FaceCluster>{};
        const std::vector<StoredFace> faces = storedFaces(*studio.store, studio.indexer.faces->name());
        const FaceOptions options = faceOptions(studio);
        return clusterFaces(faces, options.minimumCluster, options.clusterLimit, options.clusterThreshold);
    });
}

bool facesEnabled(Studio& studio) { return facesEnabled(*studio.store); }

std::int64_t faceCount(Studio& studio) { return faceCount(*studio.store); }

StageCounts faceCounts(Studio& studio) {
    StageCounts counts;
    for (const Project& project : projects(*studio.store))
        for (const Clip& clip : clipsIn(*studio.store, project.id)) {
            // Clips whose own indexing is not finished are left out altogether. Of 10 clips with 8
            // indexed, 5 of them with faces done and 1 failed, the counts are 5 done, 1 failed and
            // 2 waiting.
            if (clip.indexState != IndexState::indexed) continue;
            if (clip.faceState == IndexState::indexed)
                ++counts.done;
            else if (clip.faceState == IndexState::failed)
                ++counts.failed;
            else
                ++counts.waiting;
        }
    return counts;
}

std::unordered_map<PersonID, FaceID> coverFaces(Studio& studio) {
    std::unordered_map<PersonID, std::pair<FaceID, double>> best;
    for (const StoredFace& stored : storedFaces(*studio.store, std::nullopt)) {
        const Face& face = stored.face;
        if (!face.personID) continue;
        // A confirmed face of quality 0.3 scores 1.3 and so beats an automatic one of 0.9.
        const double score = face.quality + (face.assignment == FaceAssignment::user ? 1.0 : 0.0);
        // The negated comparison drops a NaN score as well. Stored first, it could not be
        // replaced, since comparisons with NaN are false.
        if (!(score > -1)) continue;
        const auto [at, added] = best.try_emplace(*face.personID, face.id, score);
        // Only a strictly higher score replaces the face, so of equal faces the first one read
        // stays.
        if (!added && score > at->second.second) at->second = {face.id, score};
    }
    std::unordered_map<PersonID, FaceID> covers;
    for (const auto& [person, chosen] : best) covers.emplace(person, chosen.first);
    return covers;
}

std::optional<std::string> labelClash(Studio& studio, const std::string& name) {
    const std::string key = Person::clean(name);
    // A name that cleans to nothing is answered without reading the labels.
    if (key.empty()) return std::nullopt;
    const ActiveLabels active = activeLabels(*studio.store, std::nullopt);
    const LabelVocabulary vocabulary{active.packs, active.labels};
    for (const LabelCategory& category : LabelCategory::all())
        if (vocabulary.claims(key, category.attribute)) return category.attribute;
    return std::nullopt;
}

} // namespace tarnix
