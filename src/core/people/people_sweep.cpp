/*
 * Brings automatic names and the person texts of shots in line with the confirmed names. The sweep
 * matches voices first, then takes the current model's faces, checks names carried over to that
 * model, matches the faces anew and turns faces and voices into person texts. The face list lives
 * in the studio's cache and is passed along by reference, so a step that changes owners in the
 * store must change the list too; the later steps go by it. The index is invalidated only when
 * person texts were written or removed.
 */
#include "core/people/people_sweep.h"

#include <string>
#include <unordered_map>

#include "core/indexing/indexer.h"
#include "core/people/face_matching.h"
#include "core/people/people_state.h"
#include "core/people/voice_sweep.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "domain/search/attribute.h"
#include "store/faces.h"
#include "store/people.h"
#include "store/people_changes.h"
#include "store/settings.h"
#include "store/shot_text.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

const std::string personKey{Attribute::person};

// The faces of the model, from memory while they are the same rows, with
// who they belong to read afresh.
std::vector<StoredFace>& currentFaces(Studio& studio, const std::string& model) {
    StudioStore& store = *studio.store;
    const std::string stamp = faceStamp(store, model);
    std::optional<FaceCache>& cache = studio.people.faceCache;
    if (cache && cache->model == model && cache->stamp == stamp) {
        const std::vector<FaceAssignmentEntry> owners = faceAssignmentsOfModel(store, model);
        bool same = owners.size() == cache->faces.size();
        // Compares the rows by position while writing the fresh owners into the cache. A differing
        // id stops the loop, and the partly updated list is then replaced by a full read below.
        for (std::size_t i = 0; same && i < owners.size(); ++i) {
            Face& face = cache->faces[i].face;
            same = face.id == owners[i].face;
            face.personID = owners[i].person;
            face.assignment = owners[i].assignment;
        }
        if (same) return cache->faces;
    }
    cache = FaceCache{model, stamp, storedFaces(store, model)};
    return cache->faces;
}

// Frees the carried names the current model does not agree with, once per
// model and only when every clip's faces are of that model.
void checkCarriedNames(Studio& studio, const std::string& model, std::vector<StoredFace>& faces) {
    StudioStore& store = *studio.store;
    // While a clip still has faces of another model the check is put off. The model is not marked
    // as checked then, so a later sweep tries again.
    if (!model.starts_with("sface") || faces.empty() || facesCheckedModel(store) == model ||
        !clipsWithOtherFaceModel(store, model).empty())
        return;
    const std::vector<FaceID> cleared = carriedNameOutliers(faces, faceOptions(studio).assignThreshold);
    unassignFaces(store, cleared);
    // Marked after the clearing, and also when nothing was cleared, so that later sweeps skip the
    // check.
    setFacesCheckedModel(store, model);
    if (cleared.empty()) return;
    studio.log.notice("faces: " + std::to_string(cleared.size()) + " carried names the " + model +
                      " analyzer does not agree with, cleared");
    // The cached list must lose these names as the store did, because the matching and the person
    // texts are worked out from it next.
    const std::unordered_set<FaceID> freed(cleared.begin(), cleared.end());
    for (StoredFace& stored : faces)
        if (freed.contains(stored.face.id)) {
            stored.face.personID.reset();
            stored.face.assignment.reset();
        }
}

// Writes the faces whose automatic person moved, in the store and in the
// list the sweep goes on with.
void writeFaceChanges(Studio& studio, std::vector<StoredFace>& faces,
                      const std::vector<std::pair<FaceID, PersonID>>& pairs) {
    std::unordered_map<FaceID, PersonID> chosen(pairs.begin(), pairs.end());
    std::vector<std::pair<FaceID, std::optional<PersonID>>> changes;
    for (StoredFace& stored : faces) {
        Face& face = stored.face;
        // The user's own decision stands, whatever person the face holds and whatever the matching
        // chose.
        if (face.assignment == FaceAssignment::user) continue;
        const auto found = chosen.find(face.id);
        // A face without a pair is freed: one held automatically by person 3 and now unmatched is
        // recorded with no person. If its pair names person 3 again, nothing is written for it.
        const std::optional<PersonID> person =
            found == chosen.end() ? std::nullopt : std::optional<PersonID>(found->second);
        const std::optional<FaceAssignment> assignment =
            person ? std::optional<FaceAssignment>(FaceAssignment::automatic) : std::nullopt;
        if (face.personID == person && face.assignment == assignment) continue;
        face.personID = person;
        face.assignment = assignment;
        changes.emplace_back(face.id, person);
    }
    writeSweptFaces(*studio.store, changes);
}

// Writes the person rows that differ from the stored ones; whether any did.
bool writePersonRows(Studio& studio, const std::vector<ShotAttributes>& rows) {
    auto stored = shotTexts(*studio.store, {personKey});
    const auto& texts = stored[personKey];
    std::vector<ShotAttributes> changed;
    for (const ShotAttributes& row : rows) {
        const auto text = texts.find(row.shot);
        if (text == texts.end() || text->second != row.texts.at(personKey)) changed.push_back(row);
    }
    writeAttributesOfShots(*studio.store, changed);
    return !changed.empty();
}

} // namespace

FaceOptions faceOptions(Studio& studio) {
    if (studio.people.cachedFaceOptions) return *studio.people.cachedFaceOptions;
    const auto& analyzer = studio.indexer.faces;
    FaceOptions options = FaceOptions::defaults(analyzer ? std::optional(analyzer->name()) : std::nullopt);
    const FaceCuts cuts = faceCuts(*studio.store);
    // Each threshold is replaced on its own: with only a match value stored, grouping keeps its
    // default.
    if (cuts.match) options.assignThreshold = *cuts.match;
    if (cuts.grouping) options.clusterThreshold = *cuts.grouping;
    studio.people.cachedFaceOptions = options;
    return options;
}

std::int64_t refreshVoices(Studio& studio) {
    StudioStore& store = *studio.store;
    const VoiceSweep voices = sweepVoices(studio);
    std::int64_t written = voices.assigned;
    const auto& analyzer = studio.indexer.faces;
    // Gives `seen` an empty list to point at when there is no analyzer, so the code below needs no
    // null check.
    static const std::vector<StoredFace> none;
    const std::vector<StoredFace>* seen = &none;
    if (analyzer) {
        const std::string model = analyzer->name();
        std::vector<StoredFace>& faces = currentFaces(studio, model);
        seen = &faces;
        // Comes before the matching, so that a name cleared here no longer counts when the
        // prototypes are built.
        checkCarriedNames(studio, model, faces);
        if (!faces.empty()) {
            const auto pairs =
                assignFaces(faces, personPrototypes(faces), faceExclusions(store), faceOptions(studio).assignThreshold);
            freeFacesOfOtherModels(store, model);
            writeFaceChanges(studio, faces, pairs);
            // Counts all automatic matches, moved or not: 5 assigned voices and 12 face pairs give
            // 17 even when no face changed.
            written += static_cast<std::int64_t>(pairs.size());
        }
    }
    if (!seen->empty() || !voices.heard.empty()) {
        // A reload of the whole index costs seconds: only a row it reads
        // asks for one.
        if (writePersonRows(studio, shotPersonValues(*seen, voices.heard, people(store), allShotIDs(store))))
            invalidateIndex(studio);
        return written;
    }
    // The old model's faces still describe the shots until their clips are
    // indexed again.
    if (analyzer && !clipsWithOtherFaceModel(store, analyzer->name()).empty()) return written;
    dropPersonValues(studio);
    return written;
}

void dropPersonValues(Studio& studio) {
    // Asks for a reload only if rows were removed, so a repeated call with nothing left costs
    // none.
    if (deleteShotAttribute(*studio.store, personKey) > 0) invalidateIndex(studio);
}

} // namespace tarnix
