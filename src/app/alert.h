#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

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
};

// Shows the alert and answers the index of the button pressed, or -1 when
// it was closed any other way. The application runs it modally; tests put
// their own answer in its place.
using AlertHook = std::function<int(const Alert&)>;

// On the offscreen platform it only logs the alert and answers -1.
int runModalAlert(const Alert& alert);

} // namespace tarnix
