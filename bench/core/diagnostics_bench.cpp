/*
 * Times gathering a diagnostics report and rendering it as text. Setup fills the store with clips,
 * saved searches and query timings, then makes log lines that quote some of the same queries. The
 * loop passes the same studio and log to each call.
 */
#include <benchmark/benchmark.h>

#include "core/diagnostics/diagnostics_gathering.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/saved_searches.h"
#include "store/usage.h"
#include "support/studio_fixture.h"

namespace {

using namespace tarnix;

// The report of a studio of 20,000 clips in 100 folders, 1,000 saved
// searches and 1,000 recent queries, 200 failed clips and 200 log lines
// naming paths, names and queries: every report redacts against all of
// those names.
void DiagnosticsOfALargeStudio(benchmark::State& state) {
    testing::quietLogs();
    {
        testing::StudioService service;
        StudioStore* store = service.store.get();
        const Project project = createProject(*store, "Harbour documentary", {"boats"}, true);
        // One transaction around all the inserts, so that setup doesn't commit once for each row.
        store->transaction([&] {
            for (int i = 0; i < 20'000; ++i) {
                const auto clip =
                    addClip(*store, project.id, format("/media/card/Day %03d/A%03d_C%05d.mov", i / 200, i / 200, i),
                            std::nullopt, MediaKind::video, 1000);
                // Clips 0, 100, 200 and so on fail, each with a path inside its message.
                if (i % 100 == 0)
                    setAudioState(*store, clip->id, IndexState::failed,
                                  format("read /media/card/A%05d.mov: -11829 ENOENT", i));
            }
            for (int i = 0; i < 1'000; ++i) {
                insertSavedSearch(*store, format("Saved %d", i), format("harbour boats at dusk %d", i), std::nullopt,
                                  std::nullopt, Date::now());
                // Each query text differs, so redaction faces 1,000 separate queries and not one
                // repeated.
                recordTiming(*store, "search", 40 + i % 50, format("fishing boat number %d", i));
            }
        });
        std::vector<DiagnosticsLogEntry> log;
        // Entries 0 to 199 quote queries recorded above word for word, so the log holds text that
        // redaction has to replace.
        for (int i = 0; i < 200; ++i)
            log.push_back({Date::now(), "commands",
                           format("search %d.5ms fishing boat number %d in /media/card/A%05d.mov", i, i, i * 7)});
        for (auto _ : state) {
            const DiagnosticsReport report = diagnostics(service.studio, log);
            benchmark::DoNotOptimize(report.text());
        }
    }
}
BENCHMARK(DiagnosticsOfALargeStudio)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
