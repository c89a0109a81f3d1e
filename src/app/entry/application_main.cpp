#include "app/entry/application_main.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/application_identity.h"
#include "app/kit/theme.h"
#include "app/launch/app_delegate.h"
#include "app/link/qt_main_queue.h"
#include "app/termination_signals.h"
#include "platform/crash_capture.h"

namespace tarnix {

int applicationMain(int argc, char** argv, std::optional<std::uint16_t> serverPort) {
    // Before anything can read footage (the server answers before the
    // window is up), so that a clip that brings the process down is known
    // by its record at the next launch.
    CrashCapture::install(CrashCapture::folders());
    // Without a display the windows are drawn off screen, so that the local
    // server still serves assistant programs.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        std::fputs("No display (neither DISPLAY nor WAYLAND_DISPLAY is set): starting Tarnix with its windows off "
                   "screen; assistant programs reach it on http://127.0.0.1:7749/mcp.\n",
                   stderr);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // The viewer's player draws in an OpenGL context of its own whose
    // pictures the windows show; without sharing it draws in software.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    nameApplication();
    QApplication::setStyle("Fusion");
    QApplication::setPalette(Theme::darkPalette());
    // Opened again while it runs: the running copy takes the files.
    if (AppDelegate::handedOver(QApplication::arguments())) return 0;
    QtMainQueue mainQueue;
    AppDelegate delegate(mainQueue);
    if (serverPort) delegate.hosting().listeningPort = *serverPort;
    const TerminationSignals terminated([] { QApplication::quit(); });
    delegate.applicationDidFinishLaunching();
    const int code = QApplication::exec();
    // The window thread's loop has ended: a quit asked again from here on
    // is heard by the signal alone.
    TerminationSignals::quitBegun();
    delegate.applicationWillTerminate();
    // Quit during launch, the opening of the studio's database and the
    // loading of the models may still run, and the studio may still be
    // closing past the quit's patience: the process's clean-up would free
    // what they use under them, so it ends without it. Work cut short leaves
    // the database as its last transaction did.
    if (delegate.loadsRunning() || delegate.closingBehind()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

} // namespace tarnix
