/*
 * Measures what changing one tag rule costs over a whole studio, and what undoing that change
 * costs. Both benchmarks build the same fixture before the timed loop, derive each edit from the
 * rule it holds, and drain the work queue while the clock runs, so queued work counts towards the
 * result.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/labels/rule_commands.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "support/studio_fixture.h"

namespace {

using namespace tarnix;

// A studio of `clips` clips from four camera models, one tag rule on the
// first model, applied.
struct RuleStudio {
    explicit RuleStudio(std::int64_t clips) {
        testing::quietLogs();
        StudioStore* store = service.store.get();
        Studio* studio = &service.studio;
        const ProjectID project = createProject(*store, "Shoot", {}, true).id;
        store->transaction([&] {
            for (std::int64_t i = 0; i < clips; ++i) {
                // Clips fall 500 to a day folder: i = 1234 gives /footage/day2/C001234.mov. The
                // casts match %lld, since std::int64_t may be a plain long.
                const std::string path =
                    format("/footage/day%lld/C%06lld.mov", static_cast<long long>(i / 500), static_cast<long long>(i));
                const ClipID clip = addClip(*store, project, path, std::nullopt, MediaKind::video, std::nullopt)->id;
                // The model cycles through four names, so of 50,000 clips the 12,500 with model0
                // meet the rule's condition.
                updateClipProbe(*store, clip, 10, 25, 1920, 1080, MediaKind::video, true,
                                format("model%lld", static_cast<long long>(i % 4)), std::nullopt);
            }
        });
        rule.action = Rule::Action::tag;
        rule.value = "first";
        rule.when = {FilterPredicate("model", "model0")};
        // Keeps what createRule returns, because the benchmarks copy this member and hand the copy
        // to setRule as an edit.
        rule = createRule(*studio, rule, true);
    }
    testing::StudioService service;
    Rule rule;
};

// Edits the rule's tag and sweeps every clip: clips per second.
void SetRuleOverEveryClip(benchmark::State& state) {
    RuleStudio fixture(state.range(0));
    std::int64_t run = 0;
    for (auto _ : state) {
        Rule edited = fixture.rule;
        // A new number each pass (tag1, tag2, tag3) keeps the edit from setting a value used by an
        // earlier pass.
        edited.value = format("tag%lld", static_cast<long long>(++run));
        setRule(fixture.service.studio, edited, true, false);
        fixture.service.queue.drain();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SetRuleOverEveryClip)->Arg(50'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Undoes such an edit: the rule and every clip's tags and values put back.
void UndoSetRuleOverEveryClip(benchmark::State& state) {
    RuleStudio fixture(state.range(0));
    std::int64_t run = 0;
    for (auto _ : state) {
        // Each undo needs an edit of its own to take back, made here with the clock stopped.
        state.PauseTiming();
        Rule edited = fixture.rule;
        edited.value = format("tag%lld", static_cast<long long>(++run));
        setRule(fixture.service.studio, edited, true, false);
        state.ResumeTiming();
        fixture.service.studio.undoManager.undo();
        fixture.service.queue.drain();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(UndoSetRuleOverEveryClip)->Arg(50'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
