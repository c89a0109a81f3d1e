#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "core/diagnostics/diagnostics_gathering.h"
#include "core/studio/studio.h"
#include "domain/base/log.h"
#include "domain/base/main_queue.h"
#include "domain/base/text.h"
#include "media/composite_media_source.h"
#include "media/frame_analyzer.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/saved_searches.h"
#include "store/usage.h"

namespace {

using namespace tarnix;

class NoEmbedder final : public Embedder {
public:
    std::int64_t dimension() const override { return 2; }
    std::string name() const override { return "none"; }
    std::vector<float> embedPicture(const Picture&) const override { return {0, 1}; }
    std::int64_t batchSize() const override { return 1; }
    std::vector<float> embedText(std::string_view) const override { return {1, 0}; }
    void warmUp(EmbedderTower) const override {}
};

// The report of a studio of 20,000 clips in 100 folders, 1,000 saved
// searches and 1,000 recent queries, 200 failed clips and 200 log lines
// naming paths, names and queries: every report redacts against all of
// those names.
void DiagnosticsOfALargeStudio(benchmark::State& state) {
    LogSettings quiet;
    quiet.toStderr = false;
    quiet.toSyslog = false;
    configureLogging(quiet);
    char pattern[] = "/tmp/diagnostics_bench_XXXXXX";
    const std::filesystem::path root = mkdtemp(pattern);
    {
        LoopMainQueue queue;
        StudioAdapters adapters;
        adapters.embedder = std::make_shared<NoEmbedder>();
        adapters.media = std::make_shared<CompositeMediaSource>(std::vector<std::unique_ptr<MediaSource>>{});
        adapters.frames = std::make_shared<BasicFrameAnalyzer>();
        auto store = std::make_shared<StudioStore>(root / "Big.tarnixstudio" / "Studio.sqlite");
        const Project project = createProject(*store, "Harbour documentary", {"boats"}, true);
        store->transaction([&] {
            for (int i = 0; i < 20'000; ++i) {
                const auto clip =
                    addClip(*store, project.id, format("/media/card/Day %03d/A%03d_C%05d.mov", i / 200, i / 200, i),
                            std::nullopt, MediaKind::video, 1000);
                if (i % 100 == 0)
                    setAudioState(*store, clip->id, IndexState::failed,
                                  format("read /media/card/A%05d.mov: -11829 ENOENT", i));
            }
            for (int i = 0; i < 1'000; ++i) {
                insertSavedSearch(*store, format("Saved %d", i), format("harbour boats at dusk %d", i), std::nullopt,
                                  std::nullopt, Date::now());
                recordTiming(*store, "search", 40 + i % 50, format("fishing boat number %d", i));
            }
        });
        Studio studio(store, adapters, queue);
        std::vector<DiagnosticsLogEntry> log;
        for (int i = 0; i < 200; ++i)
            log.push_back({Date::now(), "commands",
                           format("search %d.5ms fishing boat number %d in /media/card/A%05d.mov", i, i, i * 7)});
        for (auto _ : state) {
            const DiagnosticsReport report = diagnostics(studio, log);
            benchmark::DoNotOptimize(report.text());
        }
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(DiagnosticsOfALargeStudio)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
