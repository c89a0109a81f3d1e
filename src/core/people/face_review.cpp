/*
 * Picks faces worth asking about for one person and records the yes and no answers as one undoable
 * command. The list scores faces against the prototype of the person's confirmed faces and puts
 * those nearest the assignment threshold first. Answers become assignments for yes and exclusion
 * marks for no, and the list leaves out faces marked as not being this person.
 */
#include "core/people/face_review.h"

#include <algorithm>
#include <cmath>

#include "core/indexing/indexer.h"
#include "core/people/face_matching.h"
#include "core/people/people_commands.h"
#include "core/people/people_sweep.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "media/embed/embedding_similarity.h"
#include "store/faces.h"
#include "store/people.h"
#include "store/studio_store.h"

namespace tarnix {

std::vector<FaceReviewItem> faceReviewItems(Studio& studio, PersonID person, std::int64_t limit) {
    if (!studio.indexer.faces) return {};
    const std::vector<StoredFace> faces = storedFaces(*studio.store, studio.indexer.faces->name());
    const Prototypes prototypes = personPrototypes(faces);
    const auto centre = std::find_if(prototypes.begin(), prototypes.end(),
                                     [&](const auto& prototype) { return prototype.first == person; });
    // A person without a confirmed face has no prototype, so there is nothing to score against.
    if (centre == prototypes.end()) return {};
    const float threshold = faceOptions(studio).assignThreshold;
    const FaceExclusions exclusions = faceExclusions(*studio.store);
    std::vector<FaceReviewItem> items;
    for (const StoredFace& stored : faces) {
        const Face& face = stored.face;
        if (face.assignment == FaceAssignment::user || stored.embedding.empty() ||
            stored.embedding.size() != centre->second.size())
            continue;
        // Faces already given to somebody else are not offered; those without a person or given to
        // this one are.
        if (face.personID && *face.personID != person) continue;
        if (const auto marks = exclusions.find(face.id); marks != exclusions.end() && marks->second.contains(person))
            continue;
        const float score = embeddingSimilarity(stored.embedding, centre->second);
        // At a threshold of 0.68 the list starts at 0.48. There is no upper bound, so clear
        // matches can appear too, but late.
        if (score < threshold - 0.2f) continue;
        items.push_back({face, score, face.personID == person});
    }
    // Least certain first: at threshold 0.68 a score of 0.70 (0.02 away) comes before 0.60 (0.08
    // away).
    std::stable_sort(items.begin(), items.end(), [&](const FaceReviewItem& a, const FaceReviewItem& b) {
        return std::fabs(a.score - threshold) < std::fabs(b.score - threshold);
    });
    // A limit of zero or less still gives one item.
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(limit, 1));
    if (items.size() > count) items.resize(count);
    return items;
}

void reviewFaces(Studio& studio, PersonID person, const std::vector<FaceID>& yes, const std::vector<FaceID>& no) {
    if (yes.empty() && no.empty()) return;
    const std::string detail = std::to_string(yes.size()) + " yes, " + std::to_string(no.size()) + " no";
    runCommand(studio, "review_faces", detail, [&] {
        // A yes for a face that is gone changes nothing; a no would mark it.
        existingPerson(studio, person);
        requireFaces(studio, no);
        StudioStore& store = *studio.store;
        std::vector<FaceID> answered = yes;
        answered.insert(answered.end(), no.begin(), no.end());
        // Read before anything is written, and for both lists, so that undo can put back the
        // earlier assignments.
        const std::vector<FaceAssignmentEntry> snapshot = faceAssignments(store, answered);
        const FaceExclusions before = faceExclusions(store);
        // Marks that existed before are left out, otherwise undo would remove them as well.
        std::vector<FaceID> newMarks;
        for (FaceID face : no)
            if (const auto marks = before.find(face); marks == before.end() || !marks->second.contains(person))
                newMarks.push_back(face);
        // The lists are captured by value because the undo step keeps this function after the call
        // returns. The studio is held by reference and must outlive the step.
        const auto answer = [&studio, person, yes, no] {
            assignFacesToPerson(*studio.store, yes, person);
            setFacesNotPerson(*studio.store, no, person, true);
            refreshVoices(studio);
        };
        answer();
        registerUndo(studio, UndoStep{"Review Faces",
                                      [&studio, person, newMarks, snapshot] {
                                          // Takes back the new marks and restores the snapshot
                                          // before refreshing, so the voices are worked out from
                                          // the restored faces.
                                          setFacesNotPerson(*studio.store, newMarks, person, false);
                                          writeFaceAssignments(*studio.store, snapshot);
                                          refreshVoices(studio);
                                      },
                                      answer,
                                      {},
                                      {}});
    });
}

} // namespace tarnix
