/*
 * Builds the About window once, in the constructor, as a centred column of mark, name and version,
 * fixes its size and places it mid-screen. show() then only brings that same window forward.
 */
#include "app/shell/about_window.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "app/kit/mark_motion_layer.h"
#include "app/kit/style_colours.h"
#include "app/kit/theme.h"
#include "app/kit/utility_window.h"
#include "app/settings/diagnostics_window.h"
#include "app/settings/report_view.h"

namespace tarnix {

AboutWindow::AboutWindow() : window_(std::make_unique<UtilityWindow>()) {
    QWidget& window = *window_;
    window.setWindowTitle("About Tarnix");
    paintBackground(window);

    auto* mark = new MarkMotionLayer;
    mark->setFixedSize(64, 64);
    mark->show(MarkMotion::introDuration);
    QLabel* name = themedLabel("Tarnix", Theme::largeTitleFont(), Theme::text());
    QLabel* version = themedLabel(versionLine(), Theme::bodyFont(), Theme::secondary());
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* stack = new QVBoxLayout(&window);
    stack->setContentsMargins(40, 28, 40, 28);
    stack->setSpacing(10);
    stack->addWidget(mark, 0, Qt::AlignHCenter);
    stack->addSpacing(4);
    stack->addWidget(name, 0, Qt::AlignHCenter);
    stack->addWidget(version, 0, Qt::AlignHCenter);
    // Measured once the column is filled. The hint wins where it is larger: 240 by 200 becomes 300
    // by 200, while 340 wide stays 340.
    window.setFixedSize(window.sizeHint().expandedTo(QSize(300, 0)));
    // Needs the size fixed above. A 300 by 200 window on a free area of 1920 by 1080 at the origin
    // goes to (810, 440).
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

AboutWindow::~AboutWindow() = default;

// Showing a window already open does not restack it, hence the raise and the request for the
// keyboard.
void AboutWindow::show() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

QWidget& AboutWindow::window() const { return *window_; }

QString AboutWindow::versionLine() { return "Version " + QString::fromStdString(appVersionText()); }

} // namespace tarnix
