#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "core/footage/add_media.h"
#include "core/footage/archive_proposals.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"
#include "support/fake_media_source.h"
#include "support/studio_fixture.h"

namespace {

using namespace tarnix;

// Reads mov files by name; adding media opens no file, so nothing more is
// asked of it.
StudioAdapters nameOnlyAdapters() {
    StudioAdapters adapters = testing::plainAdapters();
    adapters.media = std::make_shared<testing::FakeMediaSource>();
    return adapters;
}

// A card of 10,000 small files in 100 folders, added into a fresh studio
// each time: files added per second.
void AddMediaOfAFolderTree(benchmark::State& state) {
    testing::quietLogs();
    const testing::TempDir dir;
    const std::filesystem::path root = dir.path();
    const std::int64_t files = state.range(0);
    for (std::int64_t i = 0; i < files; ++i) {
        const std::filesystem::path folder = root / "Card" / format("%03lld", static_cast<long long>(i / 100));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / format("C%05lld.mov", static_cast<long long>(i))) << "tiny";
    }
    for (auto _ : state) {
        state.PauseTiming();
        testing::StudioService service(nameOnlyAdapters());
        state.ResumeTiming();
        const MediaImport imported = addMedia(service.studio, {root / "Card"}, std::nullopt);
        if (static_cast<std::int64_t>(imported.added.size()) != files) state.SkipWithError("files were missed");
    }
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(AddMediaOfAFolderTree)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Adds `count` shoots of one tiny file each into a fresh studio each time;
// with `sameFile` every shoot names the same file, as a caller may send.
void addProjectsOfShoots(benchmark::State& state, bool sameFile) {
    testing::quietLogs();
    const testing::TempDir dir;
    const std::int64_t count = state.range(0);
    std::vector<std::pair<std::string, std::vector<std::filesystem::path>>> shoots;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::filesystem::path file =
            dir / (sameFile ? std::string("One.mov") : format("C%05lld.mov", static_cast<long long>(i)));
        if (!sameFile || i == 0) std::ofstream(file) << "tiny";
        shoots.push_back({format("Shoot %lld", static_cast<long long>(i)), {file}});
    }
    for (auto _ : state) {
        state.PauseTiming();
        testing::StudioService service(nameOnlyAdapters());
        state.ResumeTiming();
        if (static_cast<std::int64_t>(addProjects(service.studio, shoots).size()) != count)
            state.SkipWithError("shoots were missed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// An archive proposal taken whole: one file per shoot, each shoot a new
// project.
void AddProjectsOfManyShoots(benchmark::State& state) { addProjectsOfShoots(state, false); }
BENCHMARK(AddProjectsOfManyShoots)->Arg(1'000)->Arg(5'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void AddProjectsOfShootsNamingOneFile(benchmark::State& state) { addProjectsOfShoots(state, true); }
BENCHMARK(AddProjectsOfShootsNamingOneFile)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
