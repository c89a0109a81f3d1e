/*
 * Times naming one face as a person the studio already knows. Setup writes clips, shots and
 * synthetic faces to the store, confirms a few faces of each person and sets one more aside. Each
 * timed call then names one of those set aside, so it joins an existing person and doesn't create
 * one.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/people/people_commands.h"
#include "core/people/people_sweep.h"
#include "core/studio/studio.h"
#include "media/face_analyzer.h"
#include "store/clips.h"
#include "store/faces.h"
#include "store/people.h"
#include "store/studio_store.h"
#include "support/studio_fixture.h"

namespace {

using namespace tarnix;

constexpr std::size_t dimension = 128;

// Detects nothing, since the faces are written straight to the store. Its name is the one those
// faces are stored under below; change the two together.
class NamedFaceAnalyzer final : public FaceAnalyzer {
public:
    std::string name() const override { return "dlib-facecrop-v1"; }
    double minimumHeight() const override { return 0; }
    double minimumQuality() const override { return 0; }
    std::vector<DetectedFace> faces(const Picture&) const override { return {}; }
    void warmUp() const override {}
};

// Scales a vector to length 1. The input needs a nonzero value, because its length is the divisor.
std::vector<float> unit(std::vector<float> vector) {
    float squares = 0;
    for (float value : vector) squares += value * value;
    for (float& value : vector) value /= std::sqrt(squares);
    return vector;
}

// A studio of `clips` clips of 100 one-second shots and 200 faces each, the
// faces drawn around 50 people, 5 faces of each confirmed by hand and swept.
struct PeopleStudio {
    explicit PeopleStudio(std::int64_t clips) {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.faces = std::make_shared<NamedFaceAnalyzer>();
        // Built here and not in an initializer, because the adapters must hold the face analyzer
        // first.
        service = std::make_unique<testing::StudioService>(adapters);
        StudioStore* store = service->store.get();
        Studio* studio = &service->studio;

        std::mt19937 random(7);
        std::normal_distribution<float> normal;
        std::vector<std::vector<float>> centres(50, std::vector<float>(dimension));
        for (auto& centre : centres) {
            for (float& value : centre) value = normal(random);
            centre = unit(centre);
        }
        ProjectID project;
        {
            StudioStore::Guard conn = store->connection();
            conn->run("INSERT INTO project (name, created_at) VALUES ('Bench', 0)");
            project = ProjectID(conn->lastInsertRowId());
        }
        for (std::int64_t c = 0; c < clips; ++c) {
            const ClipID clip = addClip(*store, project, "/bench/" + std::to_string(c) + ".mov", std::nullopt,
                                        MediaKind::video, std::nullopt)
                                    ->id;
            store->transaction([&] {
                StudioStore::Guard conn = store->connection();
                // The shots get an empty embedding; only their times are filled in.
                for (int s = 0; s < 100; ++s)
                    conn->run("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, ?, ?, ?, "
                              "zeroblob(0))",
                              {clip, double(s), double(s + 1), double(s)});
            });
            std::vector<NewFace> faces;
            for (int f = 0; f < 200; ++f) {
                // Faces go round the 50 people in turn, so each person appears four times in a
                // clip: person 7 is faces 7, 57, 107 and 157.
                std::vector<float> embedding = centres[static_cast<std::size_t>(f % 50)];
                // Over 128 values this noise has a length of about 0.68 beside a centre of length
                // 1, so two faces of one person have a cosine near 0.68.
                for (float& value : embedding) value += 0.06f * normal(random);
                faces.push_back({f * 0.5, 0.4, 0.4, 0.2, 0.2, 0.5, unit(std::move(embedding))});
            }
            replaceFaces(*store, clip, "dlib-facecrop-v1", faces);
        }
        const std::vector<StoredFace> stored = storedFaces(*store, std::nullopt);
        for (std::size_t k = 0; k < 50; ++k) {
            std::vector<FaceID> confirmed;
            // Relies on faces coming back in the order they were stored: every fiftieth is the
            // same person, so person 3 gets faces 3, 53, 103, 153 and 203.
            for (std::size_t i = k; confirmed.size() < 5; i += 50) confirmed.push_back(stored[i].face.id);
            assignFacesToPerson(*store, confirmed, insertPerson(*store, "person " + std::to_string(k)).id);
            // Index 500 + k is past the confirmed faces, which end at 200 + k. It needs at least
            // three clips, or 600 faces.
            toName.push_back(stored[k + 50 * 10].face.id);
        }
        // Run after all the people are confirmed, so this work falls in setup and not in the first
        // timed call.
        refreshVoices(*studio);
    }

    std::unique_ptr<testing::StudioService> service;
    // One more face of each person, named one a call.
    std::vector<FaceID> toName;
};

// Naming a face as a known person, with the people sweep it runs, on a studio
// of 200,000 faces, 50 people and 100,000 shots.
void NamePersonOnALargeStudio(benchmark::State& state) {
    testing::quietLogs();
    PeopleStudio studio(state.range(0));
    std::size_t next = 0;
    for (auto _ : state) {
        // Wraps after 50 calls; the five iterations below stay short of that, so each names a face
        // not named before.
        const std::size_t k = next++ % studio.toName.size();
        namePerson(studio.service->studio, {studio.toName[k]}, "person " + std::to_string(k));
    }
}
BENCHMARK(NamePersonOnALargeStudio)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
