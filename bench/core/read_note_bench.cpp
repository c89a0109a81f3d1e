#include <benchmark/benchmark.h>

#include "core/footage/clip_access.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"
#include "store/clips.h"
#include "store/projects.h"
#include "support/studio_fixture.h"

namespace {

using namespace tarnix;

// A read of a clip's file opened and ended through the access, as every
// reader does, thumbnails included: its note written and taken back in a
// studio of 20,000 clips, once with ends counted against the file before
// (which a read to its end takes back too).
void NoteOfARead(benchmark::State& state) {
    testing::quietLogs();
    testing::StudioService service;
    StudioStore& store = *service.store;
    const Project project = createProject(store, "Harbour documentary", {}, true);
    store.transaction([&] {
        for (int i = 0; i < 20'000; ++i)
            addClip(store, project.id, format("/media/card/A%05d.mov", i), std::nullopt, MediaKind::video, 1000);
    });
    const Clip read = *clip(store, ClipID(10'000));
    const bool endsBefore = state.range(0) != 0;
    for (auto _ : state) {
        if (endsBefore) {
            state.PauseTiming();
            store.connection()->run("INSERT OR REPLACE INTO read_end (path, reader, quiet, alone) VALUES (?, ?, 1, 0)",
                                    {read.path, "stills"});
            state.ResumeTiming();
        }
        const ClipAccess::Scoped opened = service.studio.access->read(read, Reader::stills);
        benchmark::DoNotOptimize(opened.url);
    }
}
BENCHMARK(NoteOfARead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
