/*
 * Keeps the Project menu in step with the project on screen. Each opening drops the old items,
 * looks up the working window's controller again and asks its main view for a temporary menu,
 * whose actions then move into the real one below Rename…. No project or view is remembered
 * between openings, so a change of window shows at the next one.
 */
#include "app/shell/project_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>

#include "app/kit/block_action.h"
#include "app/main_window_controller.h"

namespace tarnix {

MainWindowController* workingWindow(const std::function<MainWindowController*()>& fallback) {
    // The active window's responder may be of another kind; the cast then gives null and the
    // fallback decides. With an empty fallback the result is null, so callers check it.
    if (const QWidget* window = QApplication::activeWindow())
        if (auto* controller = dynamic_cast<MainWindowController*>(ResponderChain::windowResponder(*window)))
            return controller;
    return fallback ? fallback() : nullptr;
}

ProjectMenu::ProjectMenu(QMenu& menu, std::function<MainWindowController*()> mainWindow)
    : QObject(&menu), mainWindow_(std::move(mainWindow)) {
    connect(&menu, &QMenu::aboutToShow, this, [this, &menu] { rebuild(menu); });
}

void ProjectMenu::rebuild(QMenu& menu) {
    // Items of the last opening are deleted later: one of them may be the
    // item being triggered right now.
    for (QAction* item : menu.actions()) {
        menu.removeAction(item);
        if (item->parent() == &menu) item->deleteLater();
    }
    MainWindowController* controller = workingWindow(mainWindow_);
    const std::optional<Project> project = controller ? controller->shownProject() : std::nullopt;
    MainViewController* view = controller && controller->areas() ? &controller->areas()->main : nullptr;
    std::unique_ptr<QMenu> actions = project && view ? view->projectMenu(project->id) : nullptr;
    if (!actions) {
        menu.addAction("No Project")->setEnabled(false);
        return;
    }
    QAction* rename = menu.addAction("Rename…");
    rename->setShortcut(QKeySequence());
    // Held by the controller's window, the rename outlives the menu's
    // closing and the controller's going.
    new BlockAction(*rename, [window = QPointer<QMainWindow>(&controller->window()), controller, project = *project] {
        if (window) renameProject(*controller, project);
    });
    menu.addSeparator();
    // Items owned by the temporary menu must change parent before it is destroyed on return, or
    // they would vanish from the Project menu. Items owned elsewhere keep their owner, and the
    // next rebuild removes them without deleting them.
    for (QAction* item : actions->actions()) {
        actions->removeAction(item);
        if (item->parent() == actions.get()) item->setParent(&menu);
        menu.addAction(item);
    }
}

void ProjectMenu::renameProject(MainWindowController& controller, const Project& project) {
    if (AreasViewController* areas = controller.areas()) areas->main.beginRename(project);
}

} // namespace tarnix
