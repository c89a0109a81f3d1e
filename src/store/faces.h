#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/people/face.h"
#include "store/studio_store.h"

namespace tarnix {

// Faces: the face work queue, replacing a clip's faces, and their reads.
// A face the face stage found in a sampled frame; the box's corner is its
// top left, in fractions of the frame from the top left.
struct NewFace {
    double time = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double quality = 0;
    std::vector<float> embedding;

    bool operator==(const NewFace&) const = default;
};

struct StoredFace {
    Face face;
    std::vector<float> embedding;

    bool operator==(const StoredFace&) const = default;
};

void updateFaceState(StudioStore& store, ClipID clip, IndexState state);
std::vector<Clip> clipsPendingFaces(StudioStore& store, IndexState state, const IndexerID& indexer, Date now);
std::int64_t resetFaceStates(StudioStore& store, Date now);
std::vector<ClipID> clipsWithOtherFaceModel(StudioStore& store, const std::string& model);

// The user's decisions on the old faces (persons, pins to nobody, "not
// this person" marks) carry over to new faces close to them in time and
// place; automatic assignments do not.
std::int64_t replaceFaces(StudioStore& store, ClipID clip, const std::string& model, const std::vector<NewFace>& faces);
std::vector<Face> faces(StudioStore& store, ClipID clip);
std::optional<Face> face(StudioStore& store, FaceID id);
std::vector<StoredFace> storedFaces(StudioStore& store, const std::optional<std::string>& model);
std::int64_t faceCount(StudioStore& store);

// Names compare by their person key, however they are written.
std::unordered_map<ClipID, std::vector<double>> faceTimesOfPeople(StudioStore& store,
                                                                  const std::vector<std::string>& names);
std::unordered_map<FaceID, std::unordered_set<PersonID>> faceExclusions(StudioStore& store);

} // namespace tarnix
