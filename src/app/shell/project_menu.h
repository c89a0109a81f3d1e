#pragma once

#include <QObject>
#include <functional>

class QMenu;

namespace tarnix {

class MainWindowController;
struct Project;

// The working main window: the active window's, else the application's
// main window (given by the delegate), else none.
MainWindowController* workingWindow(const std::function<MainWindowController*()>& fallback);

// Fills the Project menu each time it opens with the actions of the project
// the working main window shows: Rename… and the scope's own items, or a
// disabled "No Project".
class ProjectMenu final : public QObject {
public:
    ProjectMenu(QMenu& menu, std::function<MainWindowController*()> mainWindow);

    void rebuild(QMenu& menu);
    static void renameProject(MainWindowController& controller, const Project& project);

private:
    std::function<MainWindowController*()> mainWindow_;
};

} // namespace tarnix
