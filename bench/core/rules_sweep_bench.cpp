#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/labels/rule_commands.h"
#include "core/studio/studio.h"
#include "domain/base/log.h"
#include "domain/base/main_queue.h"
#include "domain/base/text.h"
#include "media/composite_media_source.h"
#include "media/frame_analyzer.h"
#include "store/clips.h"
#include "store/projects.h"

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

// A studio of `clips` clips from four camera models, one tag rule on the
// first model, applied.
struct RuleStudio {
    explicit RuleStudio(std::int64_t clips) {
        LogSettings quiet;
        quiet.toStderr = false;
        quiet.toSyslog = false;
        configureLogging(quiet);
        StudioAdapters adapters;
        adapters.embedder = std::make_shared<NoEmbedder>();
        adapters.media = std::make_shared<CompositeMediaSource>(std::vector<std::unique_ptr<MediaSource>>{});
        adapters.frames = std::make_shared<BasicFrameAnalyzer>();
        store = std::make_shared<StudioStore>(root / "Bench.tarnixstudio" / "Studio.sqlite");
        studio = std::make_unique<Studio>(store, adapters, queue);
        const ProjectID project = createProject(*store, "Shoot", {}, true).id;
        store->transaction([&] {
            for (std::int64_t i = 0; i < clips; ++i) {
                const std::string path =
                    format("/footage/day%lld/C%06lld.mov", static_cast<long long>(i / 500), static_cast<long long>(i));
                const ClipID clip = addClip(*store, project, path, std::nullopt, MediaKind::video, std::nullopt)->id;
                updateClipProbe(*store, clip, 10, 25, 1920, 1080, MediaKind::video, true,
                                format("model%lld", static_cast<long long>(i % 4)), std::nullopt);
            }
        });
        rule.action = Rule::Action::tag;
        rule.value = "first";
        rule.when = {FilterPredicate("model", "model0")};
        rule = createRule(*studio, rule, true);
    }
    ~RuleStudio() { std::filesystem::remove_all(root); }

    std::filesystem::path root = [] {
        char pattern[] = "/tmp/rules_sweep_bench_XXXXXX";
        return std::filesystem::path(mkdtemp(pattern));
    }();
    LoopMainQueue queue;
    std::shared_ptr<StudioStore> store;
    std::unique_ptr<Studio> studio;
    Rule rule;
};

// Edits the rule's tag and sweeps every clip: clips per second.
void SetRuleOverEveryClip(benchmark::State& state) {
    RuleStudio fixture(state.range(0));
    std::int64_t run = 0;
    for (auto _ : state) {
        Rule edited = fixture.rule;
        edited.value = format("tag%lld", static_cast<long long>(++run));
        setRule(*fixture.studio, edited, true, false);
        fixture.queue.drain();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SetRuleOverEveryClip)->Arg(50'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Undoes such an edit: the rule and every clip's tags and values put back.
void UndoSetRuleOverEveryClip(benchmark::State& state) {
    RuleStudio fixture(state.range(0));
    std::int64_t run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Rule edited = fixture.rule;
        edited.value = format("tag%lld", static_cast<long long>(++run));
        setRule(*fixture.studio, edited, true, false);
        state.ResumeTiming();
        fixture.studio->undoManager.undo();
        fixture.queue.drain();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(UndoSetRuleOverEveryClip)->Arg(50'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
