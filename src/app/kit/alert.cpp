#include "app/kit/alert.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "domain/base/log.h"

namespace tarnix {

namespace {

constexpr const char* indexProperty = "alertButton";
// The widest an informative text runs before it wraps, in pixels.
constexpr int informativeWidth = 400;

} // namespace

void addDestructiveButton(Alert& alert, const QString& title) {
    alert.buttons << title << "Cancel";
    alert.defaultButton = int(alert.buttons.size()) - 1;
}

int alertAnswer(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    return clicked ? clicked->property(indexProperty).toInt() : -1;
}

bool alertsReachSomeone() { return QGuiApplication::platformName() != "offscreen"; }

int runModalAlert(const Alert& alert) {
    // Windows drawn off screen have nobody to answer them: the alert goes
    // to the log and counts as closed without a choice.
    if (!alertsReachSomeone()) {
        const Logger log("alerts", "com.tarnix.Tarnix");
        log.notice("alert with nobody to answer it: " + alert.message.toStdString() + " " +
                   alert.informative.toStdString());
        return -1;
    }
    const std::unique_ptr<QMessageBox> box = alertBox(alert);
    if (alert.onShown) alert.onShown([&box] { box->done(-1); });
    return runAlertBox(*box, alert);
}

int runAlertBox(QMessageBox& box, const Alert& alert) {
    box.exec();
    // The window the alert was over has the keyboard again, as a desktop
    // gives it back: without a window manager none would, and the keys
    // and the menus would go on without a window.
    if (alert.window && alert.window->isVisible()) alert.window->activateWindow();
    return alertAnswer(box);
}

std::unique_ptr<QMessageBox> alertBox(const Alert& alert) {
    auto box = std::make_unique<QMessageBox>(alert.window);
    if (alert.window) box->setWindowModality(Qt::WindowModal);
    box->setText(alert.message);
    box->setInformativeText(alert.informative);
    // The box sizes itself to its message and buttons, and a short message
    // over a long informative text would wrap that text into a narrow column
    // of many lines: the text asks for its own width, up to a readable one.
    if (auto* informative = box->findChild<QLabel*>("qt_msgbox_informativelabel"))
        informative->setMinimumWidth(
            std::min(informative->fontMetrics().horizontalAdvance(alert.informative), informativeWidth));
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{"OK"} : alert.buttons;
    std::vector<QPushButton*> buttons;
    for (const QString& title : titles) {
        buttons.push_back(box->addButton(title, QMessageBox::AcceptRole));
        buttons.back()->setProperty(indexProperty, int(buttons.size() - 1));
    }
    const std::size_t chosen = std::size_t(alert.defaultButton) < buttons.size() ? std::size_t(alert.defaultButton) : 0;
    box->setDefaultButton(buttons[chosen]);
    if (alert.escapeButton && std::size_t(*alert.escapeButton) < buttons.size())
        box->setEscapeButton(buttons[std::size_t(*alert.escapeButton)]);
    return box;
}

} // namespace tarnix
