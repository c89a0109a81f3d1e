// The labels page taking a new vocabulary: 400 labels of the user's own over
// the core pack and two chosen packs, with counts for every label, built
// into the tree, reloaded into the outline and laid out on screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <string>

#include "app/labels/labels_controller.h"
#include "bench_application.h"

namespace tarnix {
namespace {

void updatingAFourHundredLabelVocabulary(benchmark::State& state) {
    bench::application();
    LabelsController page;
    page.view().resize(1100, 900);
    page.view().show();
    QApplication::processEvents();
    const char* attributes[] = {"subject", "setting", "framing", "activity"};
    LabelVocabulary vocabulary;
    vocabulary.packs = {"wedding", "event"};
    std::map<std::string, std::int64_t> counts;
    for (int k = 0; k < state.range(0); ++k) {
        LabelDefinition label;
        label.id = LabelID{k + 1};
        label.attribute = attributes[k % 4];
        label.value = "word" + std::to_string(k);
        label.prompt = "a picture of word " + std::to_string(k);
        label.enabled = k % 7 != 0;
        vocabulary.rows.push_back(label);
        counts[labelKey(label.attribute, label.value)] = k * 3;
    }
    for (auto _ : state) {
        page.update(vocabulary, counts, 5000, {});
        // Painted, as the person sees it.
        page.view().repaint();
    }
}
BENCHMARK(updatingAFourHundredLabelVocabulary)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnix
