/*
 * Fills a submenu with up to nine stacks of the working window and sends the chosen position back
 * to that window's main view. The same code serves both kinds: the kind picks the title, the key
 * binding to read and the call made on the view. Names and bindings are read anew at each rebuild.
 */
#include "app/shell/stack_chooser_menu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "app/keys/keymap_center.h"
#include "app/main_window_controller.h"
#include "app/shell/project_menu.h"

namespace tarnix {

StackChooserMenu::StackChooserMenu(Kind kind, std::function<MainWindowController*()> mainWindow)
    : kind_(kind), mainWindow_(std::move(mainWindow)),
      submenu_(new QMenu(kind == Kind::choose ? "Choose Stack" : "Move to Stack")) {
    submenu_->setProperty(KeymapCenter::ownKeysProperty, true);
    connect(submenu_, &QMenu::aboutToShow, this, [this] { rebuild(*submenu_); });
}

// The submenu has no parent, so it is deleted here, and its menu item goes with it.
StackChooserMenu::~StackChooserMenu() { delete submenu_; }

QAction* StackChooserMenu::menuItem() const { return submenu_->menuAction(); }

void StackChooserMenu::rebuild(QMenu& menu) {
    for (QAction* item : menu.actions()) {
        menu.removeAction(item);
        // Deleted later, as the item may be the one whose trigger is still being handled.
        if (item->parent() == &menu) item->deleteLater();
    }
    MainWindowController* controller = workingWindow(mainWindow_);
    MainViewController* view = controller && controller->areas() ? &controller->areas()->main : nullptr;
    const std::vector<QString> names = view ? view->stackNames() : std::vector<QString>{};
    if (names.empty()) {
        menu.addAction("No Stacks")->setEnabled(false);
        return;
    }
    const Keymap& keymap = KeymapCenter::shared().keymap();
    const auto bound = keymap.bindings.find(kind_ == Kind::choose ? "stack.pick" : "stack.deal");
    // Only the modifiers of the first binding count; its key gives way to each item's digit. A
    // first binding of Ctrl+1 yields Ctrl+1 to Ctrl+9. Without a binding, or one a menu can
    // express, the items are listed with no shortcut.
    std::optional<Qt::KeyboardModifiers> modifiers;
    if (bound != keymap.bindings.end() && !bound->second.empty())
        if (const std::optional<QKeySequence> keys = bound->second.front().chord.menuKeyEquivalent())
            modifiers = (*keys)[0].keyboardModifiers();
    for (std::size_t index = 0; index < names.size() && index < 9; ++index) {
        // Positions count from 1, so the first stack gets the key 1 and the ninth the key 9; later
        // stacks have no digit left and are not listed.
        const int position = int(index) + 1;
        QAction* item = menu.addAction(names[index]);
        item->setData(position);
        if (modifiers) item->setShortcut(QKeySequence(QKeyCombination(*modifiers, Qt::Key(Qt::Key_0 + position))));
        item->setShortcutContext(Qt::ApplicationShortcut);
        // The choice goes to the view that supplied the names, even if another window has become
        // active since; if that view has gone, nothing happens.
        connect(item, &QAction::triggered, item, [kind = kind_, view = QPointer<MainViewController>(view), position] {
            if (!view) return;
            if (kind == Kind::choose)
                view->chooseStack(position);
            else
                view->moveToStack(position);
        });
    }
}

} // namespace tarnix
