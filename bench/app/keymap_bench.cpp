// What the keymap adds to a launch, before the splash: the presets read and
// resolved, the menu bar built, the keymap applied to it; and one change of
// a binding as the shortcuts editor commits it (stored, the bar re-keyed).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "app/keys/keymap_center.h"
#include "app/kit/responder_chain.h"
#include "app/shell/main_menu.h"
#include "bench_application.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

struct Nobody final : Responder {
    bool answers(std::string_view) const override { return false; }
    void perform(std::string_view, QAction&) override {}
};

void KeymapAtLaunch(benchmark::State& state) {
    bench::application();
    Nobody nobody;
    for (auto _ : state) {
        KeymapCenter center(TARNIX_SOURCE_RESOURCES);
        ResponderChain chain(nobody);
        MainMenu menus(chain, {});
        center.applyToMenu(menus.root());
        benchmark::DoNotOptimize(menus.item("newProject"));
    }
}
BENCHMARK(KeymapAtLaunch)->Unit(benchmark::kMillisecond);

void KeymapCommit(benchmark::State& state) {
    bench::application();
    Nobody nobody;
    KeymapCenter center(TARNIX_SOURCE_RESOURCES);
    ResponderChain chain(nobody);
    MainMenu menus(chain, {});
    center.applyToMenu(menus.root());
    center.setMainMenu(&menus.root());
    const std::vector<KeyBinding> minimize{*KeyBinding::parse("cmd+m")};
    for (auto _ : state) {
        center.bind(minimize, "shot.moreLike");
        center.resetAction("shot.moreLike");
    }
    // Two commits a round.
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(KeymapCommit)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnix
