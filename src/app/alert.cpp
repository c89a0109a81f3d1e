/*
 * Puts an alert to the user as a message box and turns the pressed button back into its index in
 * the alert's list.
 */
#include "app/alert.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "domain/base/log.h"

namespace tarnix {

int runModalAlert(const Alert& alert) {
    // Windows drawn off screen have nobody to answer them: the alert goes
    // to the log and counts as closed without a choice.
    if (QGuiApplication::platformName() == "offscreen") {
        const Logger log("alerts", "com.tarnix.Tarnix");
        log.notice("alert with nobody to answer it: " + alert.message.toStdString() + " " +
                   alert.informative.toStdString());
        return -1;
    }
    QMessageBox box(alert.window);
    if (alert.window) box.setWindowModality(Qt::WindowModal);
    box.setText(alert.message);
    box.setInformativeText(alert.informative);
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{"OK"} : alert.buttons;
    std::vector<QAbstractButton*> buttons;
    // The buttons share one role, so the role cannot tell which was pressed; the pointers kept
    // here do.
    for (const QString& title : titles) buttons.push_back(box.addButton(title, QMessageBox::AcceptRole));
    // An index past the end falls back to the first button. So does a negative one: -1 becomes the
    // largest std::size_t, which is not below the button count.
    const std::size_t chosen = std::size_t(alert.defaultButton) < buttons.size() ? std::size_t(alert.defaultButton) : 0;
    box.setDefaultButton(static_cast<QPushButton*>(buttons[chosen]));
    box.exec();
    for (std::size_t index = 0; index < buttons.size(); ++index)
        if (box.clickedButton() == buttons[index]) return int(index);
    return -1;
}

} // namespace tarnix
