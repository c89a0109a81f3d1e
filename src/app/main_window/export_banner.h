#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/kit/task_clock.h"

class QLabel;
class QPushButton;

namespace tarnix {

// The notice after stacks were exported to a file: what was written, a
// button that opens it in the editing application and one that shows it in
// the file manager, and beneath them, when the export has one, a note on
// what it holds. It hides itself 12 seconds after it was last shown, when
// either button is pressed, or when the window's "general.back" dismisses
// it.
class ExportBanner final : public QWidget {
public:
    explicit ExportBanner(TaskClock& clock = TaskClock::continuous(), QWidget* parent = nullptr);

    QLabel* const title;
    QPushButton* const openButton;
    QPushButton* const revealButton;
    // Hidden while the export has nothing more to say.
    QLabel* const note;
    std::function<void()> onOpen;
    std::function<void()> onReveal;
    SleepTask hideTask;

    // Shows the notice, replacing any shown, and starts its 12 seconds
    // anew. Without an application to open the file with, the open button
    // is hidden; without a note, so is the note.
    void showExport(const QString& title, const std::optional<QString>& openTitle, std::function<void()> onOpen,
                    std::function<void()> onReveal, const QString& note = {});
    void open();
    void reveal();
    // What "general.back" does: hides a shown banner; answers whether it did.
    bool dismiss();

private:
    void hideNow();
};

} // namespace tarnix
