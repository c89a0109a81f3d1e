#include "app/alert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace tarnix {

int runModalAlert(const Alert& alert) {
    QMessageBox box;
    box.setText(alert.message);
    box.setInformativeText(alert.informative);
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{"OK"} : alert.buttons;
    std::vector<QAbstractButton*> buttons;
    for (const QString& title : titles) buttons.push_back(box.addButton(title, QMessageBox::AcceptRole));
    box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    box.exec();
    for (std::size_t index = 0; index < buttons.size(); ++index)
        if (box.clickedButton() == buttons[index]) return int(index);
    return -1;
}

} // namespace tarnix
