#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "insert/accessibility_ready.h"
#include "insert/insert_exchange.h"
#include "insert/named_pasteboard.h"
#include "support/stand_in_editor.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

// One application object for the run, on the X server of the session.
QApplication& application() {
    static int argc = 1;
    static char name[] = "insert_helper_bench";
    static char* argv[] = {name, nullptr};
    static const testing::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // Left for the process's end: the editors' windows outlive the run.
    static QApplication* made = new QApplication(argc, argv);
    return *made;
}

// The helper from its start to its outcome on the named pasteboard, the
// paste item the last of 600 in 12 menus. Each run is a new process, so
// every run is cold for the helper; the editor answers meanwhile.
void BM_HelperStartToOutcome(benchmark::State& state) {
    application();
    testing::StandInEditor editor;
    editor.fillMenus(12, 50);
    editor.resize(900, 600);
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor) || !editor.serve() || !testing::waitUntilAccessible()) {
        state.SkipWithError("no editor on the session bus or the accessibility bus");
        return;
    }
    NamedPasteboard pasteboard(InsertExchange::pasteboardName);
    for (auto _ : state) {
        pasteboard.clearContents();
        pasteboard.setString("insert", InsertExchange::modeType);
        QElapsedTimer clock;
        clock.start();
        QProcess helper;
        // The editor answers from its own event loop, as a real one would.
        QEventLoop running;
        QObject::connect(&helper, &QProcess::finished, &running, &QEventLoop::quit);
        helper.start(TARNIX_INSERT_HELPER, {});
        if (helper.waitForStarted()) running.exec();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (auto outcome = pasteboard.stringForType(InsertExchange::outcomeType); outcome != "inserted") {
            state.SkipWithError(("the helper said " + outcome.value_or("nothing")).c_str());
            return;
        }
    }
    state.counters["pressed"] = static_cast<double>(editor.pressed().size());
}
BENCHMARK(BM_HelperStartToOutcome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace tarnix
