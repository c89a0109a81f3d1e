#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/people/face_options.h"
#include "domain/base/id.h"
#include "domain/people/face.h"
#include "domain/people/person.h"
#include "store/faces.h"
#include "store/shot_text.h"

namespace tarnix {

// The dot product; -1 when the lengths differ or both are empty.
float similarity(const std::vector<float>& a, const std::vector<float>& b);

// Per person, the unit sum of the faces the user confirmed as that person,
// in ascending person id, the order that decides who wins an exactly equal
// score.
using Prototypes = std::vector<std::pair<PersonID, std::vector<float>>>;
Prototypes personPrototypes(const std::vector<StoredFace>& faces);

using FaceExclusions = std::unordered_map<FaceID, std::unordered_set<PersonID>>;

// The best person above the threshold for every face nobody confirmed or
// pinned, leaving out the people a face is marked as not being; in face order.
std::vector<std::pair<FaceID, PersonID>> assignFaces(const std::vector<StoredFace>& faces, const Prototypes& prototypes,
                                                     const FaceExclusions& exclusions, float threshold);

// One greedy pass over the free faces, best quality first: a face joins the
// earliest cluster whose centroid it matches above the threshold, else
// starts one. Clusters smaller than the minimum are dropped with their
// numbers; the rest come largest first.
std::vector<FaceCluster> clusterFaces(const std::vector<StoredFace>& faces, std::int64_t minimumCluster,
                                      std::int64_t limit, float threshold);

// Faces confirmed as a person (of at least 3) that the current model finds
// unlike that person's core below the threshold.
std::vector<FaceID> carriedNameOutliers(const std::vector<StoredFace>& faces, float threshold);

// The "person" attribute of every shot: the keys of the people seen there by
// face and of those heard there, sorted and joined by ",".
std::vector<ShotAttributes> shotPersonValues(const std::vector<StoredFace>& faces,
                                             const std::unordered_map<ShotID, std::unordered_set<std::string>>& heard,
                                             const std::vector<Person>& people, const std::vector<ShotID>& shots);

} // namespace tarnix
