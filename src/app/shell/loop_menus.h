#pragma once

#include <QKeyEvent>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/keys/key_chord.h"
#include "app/keys/keymap.h"

class QAction;
class QMenu;

namespace tarnix {

class MainViewController;

// The Mark, Shot, Playback and Stack menus: items that carry a keymap
// action id and, chosen, perform it in the main window as if its key had
// been pressed. Their shortcuts follow the keymap, refreshed as a menu opens
// and after every keymap change. On the GUI thread.
class LoopMenus final : public QObject {
public:
    struct Entry {
        // Empty for a separator.
        std::string action;
        QString title;
    };
    struct Table {
        QString title;
        std::vector<Entry> entries;
    };
    static const std::vector<Table>& table();

    // mainView gives the main window's work area when asked, or nothing.
    explicit LoopMenus(std::function<MainViewController*()> mainView);
    ~LoopMenus() override;

    std::function<MainViewController*()> mainView;
    // The menus built last, in the bar's order.
    const std::vector<QMenu*>& menus() const { return menus_; }

    // Builds the four menus afresh; the caller puts them in the bar, this
    // object keeps them.
    QList<QMenu*> makeMenus();
    // Built from the given table, so that its rules can be tried on one of
    // a test's own.
    QMenu* makeMenu(const Table& table);
    void refresh(QMenu& menu);
    void refreshAll();
    bool validate(const QAction& item) const;
    void run(const QAction& item);

    // "Back 10 Frames", "Forward 2.5 Seconds", "Back 1 Second".
    static QString stepTitle(const StepSize& step, const QString& word);
    // A key press of the chord as the main window would get it.
    static std::unique_ptr<QKeyEvent> keyEvent(const KeyChord& chord);
    // Whether an item of an action of this context may run with the main
    // window's keys in that context.
    static bool enabledIn(KeyContext action, KeyContext current);

private:
    // The grid's chosen hit and all its takes are rejected.
    bool offersUnreject() const;

    std::vector<QMenu*> menus_;
};

} // namespace tarnix
