#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "app/kit/task_clock.h"

class QHBoxLayout;
class QLabel;

namespace tarnix {

// A one-line status strip with a row of action buttons: what an import
// added, found, relinked or skipped, with the follow-ups. It hides itself
// after the time given, or when one of its buttons is pressed.
class ImportLine final : public QWidget {
public:
    using Action = std::pair<QString, std::function<void()>>;

    explicit ImportLine(TaskClock& clock = TaskClock::continuous(), QWidget* parent = nullptr);

    QLabel* const text;
    QWidget* const buttons;
    std::vector<Action> actions;
    SleepTask hideTask;

    // Replaces the text and the buttons, shows the line and starts its time
    // anew.
    void show(const QString& text, std::vector<Action> actions, double hideAfter);
    // The button of that index: hides the line, then runs its action. Any
    // other index does nothing.
    void press(int index);

private:
    QHBoxLayout* const row_;
};

} // namespace tarnix
