#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "bench_figures.h"
#include "core/indexing/indexing_report.h"
#include "core/studio/studio.h"
#include "core/studio/volume_identity.h"
#include "domain/base/text.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "support/fake_frame_encoder.h"
#include "support/studio_fixture.h"

namespace {

using namespace tarnix;

// The program's own encoder and drives: each clip's preview files are
// looked for, and the mount table read, as in the program.
StudioAdapters programAdapters() {
    StudioAdapters made = testing::plainAdapters();
    made.encoder = std::make_shared<testing::FakeFrameEncoder>();
    made.volumes = std::make_shared<SystemVolumes>();
    return made;
}

// The studio the project list, the project page and the Indexing page read
// while footage indexes: `count` stills on this computer's disk in one
// project, their files there, a fifth indexed, two held by this process and
// the rest waiting, beside a second project of ten clips.
struct IndexingStudio {
    explicit IndexingStudio(int count) {
        testing::quietLogs();
        StudioStore& store = *service.store;
        const std::filesystem::path card = service.dir / "card";
        std::filesystem::create_directories(card);
        store.transaction([&] {
            stills = createProject(store, "Stills", {}, true).id;
            other = createProject(store, "Other", {}, true).id;
            for (int i = 0; i < count; ++i) {
                const std::filesystem::path file = card / format("IMG_%05d.png", i);
                std::ofstream(file) << "png";
                const ClipID id =
                    addClip(store, stills, file.string(), std::nullopt, MediaKind::photo, std::nullopt)->id;
                if (i % 5 == 0) setIndexState(store, id, IndexState::indexed, std::nullopt);
                if (i < 2) claimClip(store, id, service.studio.indexer.me, Date::now());
            }
            for (int i = 0; i < 10; ++i)
                addClip(store, other, (card / format("A%03d.mov", i)).string(), std::nullopt, MediaKind::video, 30);
        });
    }

    testing::StudioService service{programAdapters()};
    ProjectID stills;
    ProjectID other;
};

// Footage indexing beside the reads: another thread writes as the stages
// do, the clips' states and the claims' heartbeat in a short transaction
// every few milliseconds, on the studio's one writing connection.
struct IndexingWrites {
    explicit IndexingWrites(IndexingStudio& studio)
        : writer([&studio](std::stop_token stop) {
              StudioStore& store = *studio.service.store;
              const IndexerID& me = studio.service.studio.indexer.me;
              while (!stop.stop_requested()) {
                  store.transaction([&] {
                      for (const std::int64_t clip : {2, 3})
                          setIndexState(store, ClipID(clip), IndexState::indexing, std::nullopt);
                      refreshClaims(store, me, Date::now());
                  });
                  std::this_thread::sleep_for(std::chrono::milliseconds(4));
              }
          }) {}

    std::jthread writer;
};

// Each read timed on its own, with the run's median and worst call: the
// worst is how long everything queued behind the read on the studio thread
// waits, a quit and the user's next command among them.
template <class Read>
void timeEachRead(benchmark::State& state, Read read) {
    std::vector<double> times;
    for (auto _ : state) {
        const bench::Clock::time_point start = bench::Clock::now();
        read();
        times.push_back(bench::milliseconds(bench::Clock::now() - start));
    }
    state.counters["median_ms"] = bench::percentile(times, 0.5);
    state.counters["worst_ms"] = bench::percentile(times, 1.0);
}

// What a refresh of the project list asks for.
void ProjectListSummaries(benchmark::State& state) {
    IndexingStudio studio(static_cast<int>(state.range(0)));
    const IndexingWrites writes(studio);
    timeEachRead(state, [&] { benchmark::DoNotOptimize(projectSummaries(studio.service.studio)); });
}
BENCHMARK(ProjectListSummaries)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// The project page of the large project: its counts and its clips'
// indexing, read in the one turn of the studio thread.
void ProjectPageReads(benchmark::State& state) {
    IndexingStudio studio(static_cast<int>(state.range(0)));
    const IndexingWrites writes(studio);
    timeEachRead(state, [&] {
        benchmark::DoNotOptimize(projectSummaries(studio.service.studio));
        benchmark::DoNotOptimize(indexing(studio.service.studio, studio.stills));
    });
}
BENCHMARK(ProjectPageReads)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// The Indexing page: every clip of the studio.
void IndexingPageReport(benchmark::State& state) {
    IndexingStudio studio(static_cast<int>(state.range(0)));
    const IndexingWrites writes(studio);
    timeEachRead(state, [&] { benchmark::DoNotOptimize(indexing(studio.service.studio, std::nullopt)); });
}
BENCHMARK(IndexingPageReport)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

} // namespace
