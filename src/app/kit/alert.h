#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace tarnix {

// A question or notice the application puts to the user.
struct Alert {
    QString message;
    QString informative;
    // In order; empty means the one button "OK".
    QStringList buttons;
    // The window the alert is put over, modal to it alone; none for one
    // modal to the application.
    QPointer<QWidget> window = nullptr;
    // The button Return presses: a question before a destructive step
    // points it at "Cancel".
    int defaultButton = 0;
    // The button Escape presses; none leaves it to Qt, which presses none
    // where every button accepts.
    std::optional<int> escapeButton = std::nullopt;
    // Called once the alert is up, with what closes it unanswered (-1) from
    // outside: for a question that can stop mattering before anyone
    // answers it. What it is given must not be called once the alert has
    // returned.
    std::function<void(std::function<void()> close)> onShown = nullptr;
};

// Adds the destructive button, then "Cancel", which Return presses: a
// question before a destructive step is never answered yes by a reflex.
void addDestructiveButton(Alert& alert, const QString& title);

// The alert's box, its buttons in order and its default and Escape buttons
// set, not yet shown.
std::unique_ptr<QMessageBox> alertBox(const Alert& alert);
// The index of the button that closed the box, or -1.
int alertAnswer(const QMessageBox& box);

// Shows the alert and answers the index of the button pressed, or -1 when
// it was closed any other way. The application runs it modally; tests put
// their own answer in its place.
using AlertHook = std::function<int(const Alert&)>;

// Whether an alert reaches a person: not while windows are drawn off
// screen, where nobody sees them.
bool alertsReachSomeone();
// Where alerts reach nobody it only logs the alert and answers -1.
int runModalAlert(const Alert& alert);
// Runs the alert's box modally, then gives the window it was over the
// keyboard back; answers as runModalAlert does.
int runAlertBox(QMessageBox& box, const Alert& alert);

} // namespace tarnix
