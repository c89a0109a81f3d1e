#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/people/people_commands.h"
#include "core/people/people_sweep.h"
#include "core/studio/studio.h"
#include "domain/base/log.h"
#include "domain/base/main_queue.h"
#include "media/composite_media_source.h"
#include "media/face_analyzer.h"
#include "media/frame_analyzer.h"
#include "store/clips.h"
#include "store/faces.h"
#include "store/people.h"

namespace {

using namespace tarnix;

constexpr std::size_t dimension = 128;

class NamedFaceAnalyzer final : public FaceAnalyzer {
public:
    std::string name() const override { return "dlib-facecrop-v1"; }
    double minimumHeight() const override { return 0; }
    double minimumQuality() const override { return 0; }
    std::vector<DetectedFace> faces(const Picture&) const override { return {}; }
    void warmUp() const override {}
};

class NoEmbedder final : public Embedder {
public:
    std::int64_t dimension() const override { return 2; }
    std::string name() const override { return "none"; }
    std::vector<float> embedPicture(const Picture&) const override { return {0, 1}; }
    std::int64_t batchSize() const override { return 1; }
    std::vector<float> embedText(std::string_view) const override { return {1, 0}; }
    void warmUp(EmbedderTower) const override {}
};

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
        char pattern[] = "/tmp/people_bench_XXXXXX";
        folder = mkdtemp(pattern);
        store = std::make_shared<StudioStore>(folder / "Bench.tarnixstudio" / "Studio.sqlite");
        StudioAdapters adapters;
        adapters.embedder = std::make_shared<NoEmbedder>();
        adapters.media = std::make_shared<CompositeMediaSource>(std::vector<std::unique_ptr<MediaSource>>{});
        adapters.frames = std::make_shared<BasicFrameAnalyzer>();
        adapters.faces = std::make_shared<NamedFaceAnalyzer>();
        studio = std::make_unique<Studio>(store, adapters, queue);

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
                for (int s = 0; s < 100; ++s)
                    conn->run("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, ?, ?, ?, "
                              "zeroblob(0))",
                              {clip, double(s), double(s + 1), double(s)});
            });
            std::vector<NewFace> faces;
            for (int f = 0; f < 200; ++f) {
                std::vector<float> embedding = centres[static_cast<std::size_t>(f % 50)];
                for (float& value : embedding) value += 0.06f * normal(random);
                faces.push_back({f * 0.5, 0.4, 0.4, 0.2, 0.2, 0.5, unit(std::move(embedding))});
            }
            replaceFaces(*store, clip, "dlib-facecrop-v1", faces);
        }
        const std::vector<StoredFace> stored = storedFaces(*store, std::nullopt);
        for (std::size_t k = 0; k < 50; ++k) {
            std::vector<FaceID> confirmed;
            for (std::size_t i = k; confirmed.size() < 5; i += 50) confirmed.push_back(stored[i].face.id);
            assignFacesToPerson(*store, confirmed, insertPerson(*store, "person " + std::to_string(k)).id);
            toName.push_back(stored[k + 50 * 10].face.id);
        }
        refreshVoices(*studio);
    }

    ~PeopleStudio() {
        studio.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    LoopMainQueue queue;
    std::shared_ptr<StudioStore> store;
    std::unique_ptr<Studio> studio;
    // One more face of each person, named one a call.
    std::vector<FaceID> toName;
};

// Naming a face as a known person, with the people sweep it runs, on a studio
// of 200,000 faces, 50 people and 100,000 shots.
void NamePersonOnALargeStudio(benchmark::State& state) {
    LogSettings quiet;
    quiet.toStderr = false;
    quiet.toSyslog = false;
    configureLogging(quiet);
    PeopleStudio studio(state.range(0));
    std::size_t next = 0;
    for (auto _ : state) {
        const std::size_t k = next++ % studio.toName.size();
        namePerson(*studio.studio, {studio.toName[k]}, "person " + std::to_string(k));
    }
}
BENCHMARK(NamePersonOnALargeStudio)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
