/*
 * Compares face embeddings by dot product to name faces, group nameless ones, question confirmed
 * names and list the people of each shot. Faces the user confirmed are summed into one unit
 * prototype per person, against which assignFaces scores the faces the user has not decided;
 * clusterFaces groups those that have no person yet. carriedNameOutliers goes the other way and
 * tests confirmed faces against the core of their own group. The functions return their findings
 * and change no stored face, so applying them is the caller's step. A dot product is a cosine here
 * as long as the embeddings have unit length.
 */
#include "core/people/face_matching.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "domain/numeric/parallel_ranges.h"
#include "domain/numeric/unit_vector.h"

namespace tarnix {

namespace {

bool isConfirmed(const StoredFace& stored) {
    return stored.face.assignment == FaceAssignment::user && stored.face.personID && !stored.embedding.empty();
}

// A face the user decided on without naming a person is neither confirmed nor free, so it enters
// no prototype and no cluster.
bool isFree(const StoredFace& stored) {
    return !stored.face.personID && stored.face.assignment != FaceAssignment::user && !stored.embedding.empty();
}

// The vector must be at least as long as the sum; callers compare the lengths first.
void addInto(std::vector<float>& sum, const std::vector<float>& vector) {
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += vector[i];
}

// The unit sum of the faces' embeddings that are as long as the first one,
// or nothing when there is none.
std::optional<std::vector<float>> prototypeOf(const std::vector<const StoredFace*>& faces) {
    if (faces.empty()) return std::nullopt;
    std::vector<float> sum = faces.front()->embedding;
    for (std::size_t i = 1; i < faces.size(); ++i)
        if (faces[i]->embedding.size() == sum.size()) addInto(sum, faces[i]->embedding);
    return unitLength(std::move(sum));
}

} // namespace

FaceOptions FaceOptions::defaults(const std::optional<std::string>& analyzer) {
    // The lower thresholds matter for scores in between: 0.6 gives a face to a person here but not
    // under the general 0.68.
    if (analyzer && analyzer->starts_with("sface")) return FaceOptions{0.55f, 0.55f, 3, 6000};
    return FaceOptions{};
}

float similarity(const std::vector<float>& a, const std::vector<float>& b) {
    // -1 is the lowest cosine, so embeddings that cannot be compared fail any threshold above it.
    if (a.size() != b.size() || a.empty()) return -1;
    return dot(a, b);
}

Prototypes personPrototypes(const std::vector<StoredFace>& faces) {
    std::vector<std::pair<PersonID, std::vector<float>>> sums;
    // Holds positions in sums rather than pointers, which would dangle when the vector grows.
    std::unordered_map<PersonID, std::size_t> slot;
    for (const StoredFace& stored : faces) {
        if (!isConfirmed(stored)) continue;
        const auto [at, added] = slot.try_emplace(*stored.face.personID, sums.size());
        if (added) {
            sums.emplace_back(*stored.face.personID, stored.embedding);
            continue;
        }
        std::vector<float>& sum = sums[at->second].second;
        if (sum.size() == stored.embedding.size()) addInto(sum, stored.embedding);
    }
    // Scaled once after all additions, so each unit-length face weighs the same whatever its place
    // in the list.
    for (auto& [person, sum] : sums) sum = unitLength(std::move(sum));
    // Until here the order is that of first appearance, which would let the order of the faces
    // settle ties.
    std::sort(sums.begin(), sums.end(), [](const auto& a, const auto& b) { return a.first.raw < b.first.raw; });
    return sums;
}

std::vector<std::pair<FaceID, PersonID>> assignFaces(const std::vector<StoredFace>& faces, const Prototypes& prototypes,
                                                     const FaceExclusions& exclusions, float threshold) {
    std::vector<std::pair<FaceID, PersonID>> pairs;
    if (prototypes.empty()) return pairs;
    // Every face is scored against every prototype: spread over the cores.
    std::vector<std::optional<PersonID>> chosen(faces.size());
    // Each range writes just its own elements of chosen, so no lock is needed; the pairs are
    // gathered afterwards to keep face order.
    forEachRange(faces.size(), 2048, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const StoredFace& stored = faces[i];
            // A face given to someone automatically is scored again. If nobody passes now, it is
            // simply absent from the result.
            if (stored.face.assignment == FaceAssignment::user || stored.embedding.empty()) continue;
            const auto excluded = exclusions.find(stored.face.id);
            // Starting at the threshold with a strict comparison means a score equal to it is not
            // enough, and the first of two equal people wins.
            float best = threshold;
            for (const auto& [person, prototype] : prototypes) {
                if (prototype.size() != stored.embedding.size()) continue;
                if (excluded != exclusions.end() && excluded->second.contains(person)) continue;
                const float score = dot(stored.embedding, prototype);
                if (score > best) {
                    best = score;
                    chosen[i] = person;
                }
            }
        }
    });
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (chosen[i]) pairs.emplace_back(faces[i].face.id, *chosen[i]);
    return pairs;
}

std::vector<FaceCluster> clusterFaces(const std::vector<StoredFace>& faces, std::int64_t minimumCluster,
                                      std::int64_t limit, float threshold) {
    std::vector<const StoredFace*> candidates;
    for (const StoredFace& stored : faces)
        if (isFree(stored)) candidates.push_back(&stored);
    // Stable, so faces of equal quality keep their input order and the greedy pass gives the same
    // clusters for the same input.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const StoredFace* a, const StoredFace* b) { return a->face.quality > b->face.quality; });
    // Cut after sorting, so the limit drops the poorest faces. A negative limit counts as 0.
    if (std::cmp_greater(candidates.size(), std::max<std::int64_t>(limit, 0)))
        candidates.resize(static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));

    struct Cluster {
        std::vector<float> centroid;
        std::vector<float> sum;
        std::vector<const StoredFace*> members;
    };
    std::vector<Cluster> clusters;
    for (const StoredFace* face : candidates) {
        float best = threshold;
        // Points into clusters, which grows only when nothing was chosen, so the pointer stays
        // valid while it is used.
        Cluster* chosen = nullptr;
        for (Cluster& cluster : clusters) {
            if (cluster.centroid.size() != face->embedding.size()) continue;
            const float score = similarity(face->embedding, cluster.centroid);
            if (score > best) {
                best = score;
                chosen = &cluster;
            }
        }
        if (!chosen) {
            clusters.push_back({face->embedding, face->embedding, {face}});
            continue;
        }
        // The sum stays unscaled so that members weigh alike: {1,0} and {0.6,0.8} sum to
        // {1.6,0.8}, giving a centroid near {0.894,0.447}. Members that joined earlier are not
        // tested again when the centroid moves.
        addInto(chosen->sum, face->embedding);
        chosen->centroid = unitLength(chosen->sum);
        chosen->members.push_back(face);
    }

    std::vector<FaceCluster> result;
    for (std::size_t number = 0; number < clusters.size(); ++number) {
        const Cluster& cluster = clusters[number];
        if (std::cmp_less(cluster.members.size(), minimumCluster)) continue;
        FaceCluster reported{static_cast<std::int64_t>(number), {}, cluster.members.front()->face.id};
        // The representative is the member nearest the final centroid; on a tie the earlier member
        // stays, which has the better or equal quality.
        float best = similarity(cluster.members.front()->embedding, cluster.centroid);
        for (const StoredFace* member : cluster.members) {
            reported.faces.push_back(member->face.id);
            const float score = similarity(member->embedding, cluster.centroid);
            if (score > best) {
                best = score;
                reported.representative = member->face.id;
            }
        }
        result.push_back(std::move(reported));
    }
    // Clusters of equal size stay in the order they were started.
    std::stable_sort(result.begin(), result.end(),
                     [](const FaceCluster& a, const FaceCluster& b) { return a.faces.size() > b.faces.size(); });
    return result;
}

std::vector<FaceID> carriedNameOutliers(const std::vector<StoredFace>& faces, float threshold) {
    std::vector<std::pair<PersonID, std::vector<const StoredFace*>>> groups;
    std::unordered_map<PersonID, std::size_t> slot;
    for (const StoredFace& stored : faces) {
        if (!isConfirmed(stored)) continue;
        const auto [at, added] = slot.try_emplace(*stored.face.personID, groups.size());
        if (added) groups.push_back({*stored.face.personID, {}});
        groups[at->second].second.push_back(&stored);
    }
    std::vector<FaceID> outliers;
    for (const auto& [person, group] : groups) {
        if (group.size() < 3) continue;
        std::vector<const StoredFace*> core = group;
        // Each round selects from the whole group, not from the last core, so a face dropped by a
        // skewed first prototype can return. When fewer than 3 would remain, the previous core
        // stands.
        for (int round = 0; round < 3; ++round) {
            const auto prototype = prototypeOf(core);
            if (!prototype) break;
            std::vector<const StoredFace*> kept;
            for (const StoredFace* face : group)
                if (similarity(face->embedding, *prototype) >= threshold) kept.push_back(face);
            if (kept.size() < 3) break;
            core = std::move(kept);
        }
        // Computed anew because the last round may have replaced the core after its prototype was
        // made.
        const auto prototype = prototypeOf(core);
        if (!prototype) continue;
        for (const StoredFace* face : group)
            if (similarity(face->embedding, *prototype) < threshold) outliers.push_back(face->face.id);
    }
    return outliers;
}

std::vector<ShotAttributes> shotPersonValues(const std::vector<StoredFace>& faces,
                                             const std::unordered_map<ShotID, std::unordered_set<std::string>>& heard,
                                             const std::vector<Person>& people, const std::vector<ShotID>& shots) {
    std::unordered_map<PersonID, std::string> keys;
    for (const Person& person : people) keys.emplace(person.id, person.key());
    // The set sorts the keys and drops repeats, so a person both seen and heard in a shot is
    // listed once.
    std::unordered_map<ShotID, std::set<std::string>> present;
    for (const auto& [shot, names] : heard) present[shot].insert(names.begin(), names.end());
    for (const StoredFace& stored : faces) {
        if (!stored.face.shotID || !stored.face.personID) continue;
        // A face whose person is not among the people given adds no key.
        const auto key = keys.find(*stored.face.personID);
        if (key != keys.end()) present[*stored.face.shotID].insert(key->second);
    }
    std::vector<ShotAttributes> rows;
    rows.reserve(shots.size());
    for (ShotID shot : shots) {
        // A shot with nobody still gets a row, with an empty value. Keys b from a face and a, b
        // from voices give "a,b".
        std::string value;
        if (const auto found = present.find(shot); found != present.end())
            for (const std::string& key : found->second) value += (value.empty() ? "" : ",") + key;
        rows.push_back({shot, {}, {{"person", value}}});
    }
    return rows;
}

} // namespace tarnix
