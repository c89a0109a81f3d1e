#include <QApplication>

#include "app/app_delegate.h"
#include "app/application_identity.h"
#include "app/qt_main_queue.h"
#include "app/termination_signals.h"
#include "app/theme.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    tarnix::nameApplication();
    QApplication::setStyle("Fusion");
    QApplication::setPalette(tarnix::Theme::darkPalette());
    tarnix::QtMainQueue mainQueue;
    tarnix::AppDelegate delegate(mainQueue);
    const tarnix::TerminationSignals terminated([] { QApplication::quit(); });
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
