// The shortcuts editor and the keyboard map as a person meets them: a chord
// recorded until the editor's 85 rows are rebuilt and every menu is
// re-keyed, and the map opened over a main window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <cstdlib>

#include "app/keys/key_recorder_button.h"
#include "app/keys/keymap_center.h"
#include "app/keys/shortcuts_editor_controller.h"
#include "app/keys/shortcuts_overlay.h"
#include "app/kit/responder_chain.h"
#include "app/shell/loop_menus.h"
#include "app/shell/main_menu.h"
#include "bench_application.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

struct Nobody final : Responder {
    bool answers(std::string_view) const override { return false; }
    void perform(std::string_view, QAction&) override {}
};

// The offscreen application, and the application's keymap center on the
// shipped presets.
void application() {
    bench::application();
    const testing::ScopedVariable resources("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES);
    KeymapCenter::shared();
}

void RecordedChordToRebuiltRows(benchmark::State& state) {
    application();
    KeymapCenter& center = KeymapCenter::shared();
    Nobody nobody;
    ResponderChain chain(nobody);
    LoopMenus loops([] { return nullptr; });
    MainMenu menus(chain, loops.makeMenus());
    center.applyToMenu(menus.root());
    center.setMainMenu(&menus.root());
    ShortcutsEditorController editor(nullptr);
    editor.resize(620, 560);
    editor.show();
    QApplication::processEvents();
    bool other = false;
    for (auto _ : state) {
        KeyRecorderButton& recorder = *editor.recorders().at("shot.moreLike");
        recorder.click();
        QKeyEvent press(QEvent::KeyPress, other ? Qt::Key_M : Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::sendEvent(&recorder, &press);
        other = !other;
        // Laid out and painted, as the person sees the rows.
        QApplication::processEvents();
    }
    state.counters["rows"] = double(editor.recorders().size());
    center.setMainMenu(nullptr);
    center.resetAll();
}
BENCHMARK(RecordedChordToRebuiltRows)->Unit(benchmark::kMillisecond);

void MapOpens(benchmark::State& state) {
    application();
    // The map over a window of the main window's size, as its work area
    // opens it: rebuilt from the keymap, shown and painted.
    QWidget window;
    window.resize(1440, 860);
    ShortcutsOverlay overlay;
    overlay.setParent(&window);
    overlay.setGeometry(window.rect());
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        overlay.reload();
        overlay.show();
        overlay.repaint();
        QApplication::processEvents();
        state.PauseTiming();
        overlay.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(MapOpens)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnix
