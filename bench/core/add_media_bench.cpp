#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "core/footage/add_media.h"
#include "core/studio/studio.h"
#include "domain/base/log.h"
#include "domain/base/main_queue.h"
#include "domain/base/text.h"
#include "media/frame_analyzer.h"

namespace {

using namespace tarnix;

// Reads mov files by name; adding media opens no file, so nothing more is
// asked of it.
class NameOnlySource final : public MediaSource {
public:
    std::set<std::string> supportedExtensions() const override { return {"mov"}; }
    MediaKind kind(const std::filesystem::path&) const override { return MediaKind::video; }
    ClipProbe probe(const std::filesystem::path&) const override { return {}; }
    void frames(const std::filesystem::path&, const std::vector<double>&, std::int64_t, double,
                const FrameSink&) const override {}
    Picture picture(const std::filesystem::path&, double, std::int64_t, std::stop_token) const override {
        throw std::runtime_error("no pictures");
    }
    bool extractAudio(const std::filesystem::path&, const std::filesystem::path&) const override { return false; }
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

// A card of 10,000 small files in 100 folders, added into a fresh studio
// each time: files added per second.
void AddMediaOfAFolderTree(benchmark::State& state) {
    LogSettings quiet;
    quiet.toStderr = false;
    quiet.toSyslog = false;
    configureLogging(quiet);
    char pattern[] = "/tmp/add_media_bench_XXXXXX";
    const std::filesystem::path root = mkdtemp(pattern);
    const std::int64_t files = state.range(0);
    for (std::int64_t i = 0; i < files; ++i) {
        const std::filesystem::path folder = root / "Card" / format("%03lld", static_cast<long long>(i / 100));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / format("C%05lld.mov", static_cast<long long>(i))) << "tiny";
    }
    std::int64_t run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LoopMainQueue queue;
        StudioAdapters adapters;
        adapters.embedder = std::make_shared<NoEmbedder>();
        adapters.media = std::make_shared<NameOnlySource>();
        adapters.frames = std::make_shared<BasicFrameAnalyzer>();
        auto store = std::make_shared<StudioStore>(
            root / format("Run%lld.tarnixstudio", static_cast<long long>(++run)) / "Studio.sqlite");
        Studio studio(store, adapters, queue);
        state.ResumeTiming();
        const MediaImport imported = addMedia(studio, {root / "Card"}, std::nullopt);
        if (static_cast<std::int64_t>(imported.added.size()) != files) state.SkipWithError("files were missed");
    }
    state.SetItemsProcessed(state.iterations() * files);
    std::filesystem::remove_all(root);
}
BENCHMARK(AddMediaOfAFolderTree)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
