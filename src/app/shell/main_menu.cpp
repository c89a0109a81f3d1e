/*
 * Builds one tree of menus under a root that only holds them, and lets the windows share it. Rows
 * from small tables become items with a title, a selector and an application-wide shortcut, and
 * the loop menus are hung between Project and Window. Once the tree is complete, walks over it
 * connect the titles and check marks that follow the main view, attach the menus to the responder
 * chain and install the Escape filter, so menus must be added before those walks. Then install
 * puts the same menus in a window's bar, and lookups search the tree.
 */
#include "app/shell/main_menu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <initializer_list>

#include "app/kit/responder_chain.h"
#include "app/main_window_controller.h"
#include "app/search/query_field.h"
#include "app/shell/project_menu.h"
#include "app/shell/recent_studios_menu.h"
#include "app/shell/stack_chooser_menu.h"
#include "core/search/query_parser.h"
#include "domain/search/result_order.h"

namespace tarnix {

namespace {

// One row of a menu's table: a separator when the title is empty.
struct Row {
    const char* title = "";
    const char* selector = "";
    // The shortcut the item is built with; the keymap replaces it on items
    // that are keyboard actions.
    QKeySequence keys = {};
};

const Row separator{};

// Rows are appended, so a submenu between rows needs the table split into two calls, as
// buildFileMenu does around the recent studios.
void addRows(QMenu& menu, std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
        if (*row.title == '\0') {
            menu.addSeparator();
            continue;
        }
        QAction* item = menu.addAction(row.title);
        setSelector(*item, row.selector);
        item->setShortcut(row.keys);
        // Several windows can show this same item, so its shortcut must answer whichever of them
        // is active.
        item->setShortcutContext(Qt::ApplicationShortcut);
    }
}

// The new menu is a child of parent and is deleted with it, so the returned reference is good only
// as long as parent lives.
QMenu& addMenu(QMenu& parent, const char* title) {
    auto* menu = new QMenu(title, &parent);
    parent.addMenu(menu);
    return *menu;
}

constexpr QKeyCombination cmd(Qt::Key key) { return Qt::CTRL | key; }
constexpr QKeyCombination shiftCmd(Qt::Key key) { return Qt::CTRL | Qt::SHIFT | key; }
constexpr QKeyCombination optCmd(Qt::Key key) { return Qt::CTRL | Qt::ALT | key; }
// What the Command-Control chords of the Mac become: Ctrl with Super.
constexpr QKeyCombination ctrlCmd(Qt::Key key) { return Qt::CTRL | Qt::META | key; }

void buildApplicationMenu(QMenu& menu) {
    addRows(menu, {
                      {"About Tarnix", "orderFrontStandardAboutPanel"},
                      {"Check for Updates…", "checkForUpdates"},
                      separator,
                      {"Settings…", "showSettings", cmd(Qt::Key_Comma)},
                      {"Keyboard Shortcuts…", "editShortcuts"},
                      separator,
                      {"Copy Panel Token", "copyPanelToken"},
                      {"Reset Panel Token", "resetPanelToken"},
                      separator,
                      {"Hide Tarnix", "hide", cmd(Qt::Key_H)},
                      separator,
                      {"Quit Tarnix", "terminate", cmd(Qt::Key_Q)},
                  });
}

void buildFileMenu(QMenu& menu) {
    addRows(menu, {
                      {"New Project", "newProject", shiftCmd(Qt::Key_N)},
                      {"New Stack", "newStack", cmd(Qt::Key_N)},
                      {"New Window", "newWindow", optCmd(Qt::Key_N)},
                      separator,
                      {"Add Media…", "addMedia", cmd(Qt::Key_O)},
                      {"Add Archive…", "addArchive"},
                      {"Relink Media…", "relinkMedia"},
                      separator,
                      {"Export Stack…", "exportStack", cmd(Qt::Key_E)},
                      {"Show in File Manager", "revealInFinder", cmd(Qt::Key_R)},
                      separator,
                      {"New Studio…", "newStudio"},
                      {"Open Studio…", "openStudio"},
                  });
    RecentStudiosMenu::shared().attach(addMenu(menu, MainMenu::openRecentTitle));
    addRows(menu, {separator, {"Close", "performClose", cmd(Qt::Key_W)}});
}

void buildEditMenu(QMenu& menu) {
    addRows(menu, {
                      {"Undo", "undo", cmd(Qt::Key_Z)},
                      {"Redo", "redo", shiftCmd(Qt::Key_Z)},
                      separator,
                      {"Cut", "cut", cmd(Qt::Key_X)},
                      {"Copy", "copy", cmd(Qt::Key_C)},
                      {"Paste", "paste", cmd(Qt::Key_V)},
                      {"Delete", "delete"},
                      {"Select All", "selectAll", cmd(Qt::Key_A)},
                      separator,
                  });
    addRows(addMenu(menu, "Find"), {
                                       {"Find", "focusSearch", cmd(Qt::Key_F)},
                                       {"Search Everything", "widenScope", shiftCmd(Qt::Key_E)},
                                       {"Save Search…", "saveSearch"},
                                       {"Saved Searches", "showSavedSearches"},
                                   });
}

// Checked by the main window when the menu opens, by the tag of its order.
void buildSortResults(QMenu& menu) {
    const char* titles[] = {"Best Match",     "Oldest First", "Newest First",     "Longest First",
                            "Shortest First", "By Name",      "Recently Imported"};
    // The tag is an index into both titles and allResultOrders, so the two must keep the same
    // order, and a new order needs a title here and a higher bound. Separators before tags 3 and 5
    // give groups of three, two and two: Best Match to Newest First, Longest and Shortest First,
    // By Name and Recently Imported.
    for (int tag = 0; tag < 7; ++tag) {
        if (tag == 3 || tag == 5) menu.addSeparator();
        QAction* item = menu.addAction(titles[tag]);
        setSelector(*item, "sortResults");
        item->setData(tag);
        item->setCheckable(true);
    }
}

void buildViewMenu(QMenu& menu) {
    // The titles of toggleDrawer and toggleResultUnit are only starting values; refreshOnOpening
    // finds the two items by selector and retitles them as the menu opens.
    addRows(menu, {
                      {"Library", "showLibrary"},
                      {"Cull", "showCull"},
                      {"Story", "showStory"},
                      separator,
                      {"Fill Window with Panel", "toggleMaximized", QKeySequence(Qt::Key_QuoteLeft)},
                      {"Show Stacks", "toggleDrawer", optCmd(Qt::Key_QuoteLeft)},
                  });
    // refreshOnOpening recognises this submenu by its title, so the two texts must stay equal.
    buildSortResults(addMenu(menu, "Sort Results"));
    addRows(menu, {
                      {"Show Whole Clips", "toggleResultUnit"},
                      separator,
                      {"Results", "showResultsView"},
                      {"Day", "showDayView"},
                      {"Groups", "showGroupsView"},
                      {"People in Footage", "showPeopleView"},
                      {"Words", "showWordsView"},
                      {"Best", "showBestView"},
                      {"Previous Part of the Day", "previousPart"},
                      {"Next Part of the Day", "nextPart"},
                      {"Previous Day", "previousDay"},
                      {"Next Day", "nextDay"},
                      {"Zoom In on the Day", "zoomDayIn"},
                      {"Zoom Out of the Day", "zoomDayOut"},
                      {"Cull These", "startCullPass"},
                      separator,
                      {"Projects", "toggleScope", shiftCmd(Qt::Key_P)},
                      {"Indexing", "showIndexing"},
                      {"Studio", "showStudio"},
                      {"People", "openPeople", shiftCmd(Qt::Key_K)},
                      {"Labels", "openLabels", shiftCmd(Qt::Key_L)},
                      {"Rules", "openRules", shiftCmd(Qt::Key_R)},
                      separator,
                      {"Hide Sidebar", "toggleSidebar", ctrlCmd(Qt::Key_S)},
                      {"Hide Toolbar", "toggleToolbarShown", optCmd(Qt::Key_T)},
                      separator,
                      {"Enter Full Screen", "toggleFullScreen", ctrlCmd(Qt::Key_F)},
                  });
}

void buildWindowMenu(QMenu& menu) {
    addRows(menu, {
                      {"Minimize", "performMiniaturize", cmd(Qt::Key_M)},
                      {"Zoom", "performZoom"},
                      separator,
                      {"Bring All to Front", "arrangeInFront"},
                      separator,
                      {"Tarnix", "showMainWindow", cmd(Qt::Key_0)},
                  });
}

void buildHelpMenu(QMenu& menu) {
    addRows(menu, {
                      {"Tarnix Help", "openHelp"},
                      separator,
                      {"Keyboard Map", "toggleShortcuts", cmd(Qt::Key_Question)},
                      separator,
                      {"Contact Support…", "contactSupport"},
                      {"Send Diagnostics…", "showDiagnostics"},
                  });
}

// The stack commands around the loop menu's own items, and the choosers
// after them.
void addStackMenuItems(QMenu& menu, const StackChooserMenu& choose, const StackChooserMenu& move) {
    // The index counts the items present at the time of the call, earlier insertions included; one
    // past the end appends, as insertAction does when given null.
    const auto insert = [&](int index, const char* title, const char* name) {
        auto* item = new QAction(title, &menu);
        setSelector(*item, name);
        const QList<QAction*> items = menu.actions();
        menu.insertAction(index < items.size() ? items[index] : nullptr, item);
    };
    // The loop menu starts as Rename Stack…, separator, Preview From Here. Inserting at 0 and 1
    // pushes Rename Stack… to 2, so 3 puts Delete Stack right after it and before the separator.
    // Another order of these calls would land the items elsewhere.
    insert(0, "Make Stacks", "makeStacksFromMenu");
    insert(1, "Edit Moments as List", "editShotList");
    insert(3, "Delete Stack", "deleteStack");
    menu.addSeparator();
    menu.addAction(choose.menuItem());
    menu.addAction(move.menuItem());
}

// Every menu of the tree, the root's own menus first.
void eachMenu(QMenu& menu, const std::function<void(QMenu&)>& visit) {
    visit(menu);
    for (QAction* item : menu.actions())
        if (QMenu* submenu = item->menu()) eachMenu(*submenu, visit);
}

// The main view whose state the menus show as they open: the key
// window's, else the application's main window's.
MainViewController* shownMainView(const std::function<MainWindowController*()>& mainWindow) {
    // A key window whose responder is no MainWindowController fails the cast and leaves the choice
    // to mainWindow, which may be an empty function. A key main window without areas gives null
    // and does not fall back.
    MainWindowController* controller = nullptr;
    if (QWidget* key = QApplication::activeWindow())
        controller = dynamic_cast<MainWindowController*>(ResponderChain::windowResponder(*key));
    if (controller == nullptr && mainWindow) controller = mainWindow();
    return controller != nullptr && controller->areas() != nullptr ? &controller->areas()->main : nullptr;
}

// Looks at the menu's own items only, not into submenus, and changes every match.
void forEachItem(QMenu& menu, std::string_view name, const std::function<void(QAction&)>& change) {
    for (QAction* item : menu.actions())
        if (selector(*item) == name) change(*item);
}

// Check marks and titles that follow the main view, set each time their
// menu opens.
void refreshOnOpening(QMenu& root, const std::function<MainWindowController*()>& mainWindow) {
    // Titles are compared once, during this walk, and not when a menu opens. Each handler has its
    // own menu as context, so the connection ends with the menu, and it holds a copy of
    // mainWindow, since it runs long after this function has returned. The view is looked up at
    // each opening, as the active window can have changed.
    eachMenu(root, [&](QMenu& menu) {
        const QString title = menu.title();
        if (title == "Sort Results")
            QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, mainWindow] {
                const MainViewController* view = shownMainView(mainWindow);
                // The order is part of the query text, so it is parsed out of it; a query that
                // names no order, or no view at all, counts as best.
                const ResultOrder order =
                    view != nullptr
                        ? QueryParser::parse(view->queryText().toStdString()).order.value_or(ResultOrder::best)
                        : ResultOrder::best;
                forEachItem(menu, "sortResults", [order](QAction& item) {
                    bool number = false;
                    const int tag = item.data().toInt(&number);
                    // An item without a numeric tag, or with one outside allResultOrders, is
                    // unchecked and its tag is not used as an index. Tag 2 is checked just when
                    // allResultOrders[2] is the current order.
                    item.setChecked(number && tag >= 0 && tag < int(allResultOrders.size()) &&
                                    allResultOrders[std::size_t(tag)] == order);
                });
            });
        if (title == "Find")
            QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, mainWindow] {
                const MainViewController* view = shownMainView(mainWindow);
                const bool everything = view != nullptr && view->searchFocus() == SearchFocus::everything;
                forEachItem(menu, "widenScope", [everything](QAction& item) {
                    item.setText(everything ? "Search This Project" : "Search Everything");
                });
            });
        if (title == "View")
            QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, mainWindow] {
                const MainViewController* view = shownMainView(mainWindow);
                const bool expanded = view != nullptr && view->drawerExpanded();
                const bool clips = view != nullptr && view->resultUnit() == ResultUnit::clips;
                forEachItem(menu, "toggleDrawer",
                            [expanded](QAction& item) { item.setText(expanded ? "Hide Stacks" : "Show Stacks"); });
                forEachItem(menu, "toggleResultUnit",
                            [clips](QAction& item) { item.setText(clips ? "Show Moments" : "Show Whole Clips"); });
            });
    });
}

// A menu opened from the bar by a click and closed with Escape leaves the
// keyboard where it was. Qt hands it to the bar instead, as though the menu
// had been reached by the keyboard, and the next keys go there: Ctrl+Z would
// undo the studio's last step while a query was being typed. The bar's own
// Escape gives the keyboard back. A menu reached from the bar by the
// keyboard goes back to the bar, as there the bar had the keyboard before.
class EscapeLeavesTheBar final : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true keeps Qt from delivering Escape to the menu a second time, as it is handed
    // over below; false lets other events go their normal way.
    bool eventFilter(QObject* menu, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape ||
            static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier)
            return false;
        // Read before the menu sees the key, since handling Escape is what may move the focus to
        // the bar.
        const bool barHadKeys = qobject_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr;
        // Calling event directly bypasses the event filters, so this one is not entered again, and
        // the menu has acted on the key before the focus is read once more.
        menu->event(event);
        auto* bar = qobject_cast<QMenuBar*>(QApplication::focusWidget());
        // For a menu clicked open while a query is typed, the focus is in the field before and on
        // the bar after, with no popup open, so the bar gets an Escape of its own. If the bar had
        // the focus at the start, or another popup is still open, nothing is sent.
        if (!barHadKeys && bar != nullptr && QApplication::activePopupWidget() == nullptr) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &escape);
        }
        return true;
    }
};

} // namespace

MainMenu::MainMenu(ResponderChain& chain, const QList<QMenu*>& loopMenus,
                   std::function<MainWindowController*()> mainWindow)
    : root_(std::make_unique<QMenu>()),
      choose_(std::make_unique<StackChooserMenu>(StackChooserMenu::Kind::choose, mainWindow)),
      move_(std::make_unique<StackChooserMenu>(StackChooserMenu::Kind::move, mainWindow)) {
    QMenu& root = *root_;
    buildApplicationMenu(addMenu(root, "Tarnix"));
    buildFileMenu(addMenu(root, "File"));
    buildEditMenu(addMenu(root, "Edit"));
    buildViewMenu(addMenu(root, "View"));
    new ProjectMenu(addMenu(root, projectTitle), mainWindow);
    // addMenu does not take ownership of a loop menu: it stays with its present owner, unlike the
    // menus made as children of the root.
    for (QMenu* loop : loopMenus) root.addMenu(loop);
    for (QMenu* loop : loopMenus)
        if (loop->title() == "Stack") {
            addStackMenuItems(*loop, *choose_, *move_);
            break;
        }
    buildWindowMenu(addMenu(root, "Window"));
    buildHelpMenu(addMenu(root, "Help"));
    refreshOnOpening(root, mainWindow);
    eachMenu(root, [&](QMenu& menu) {
        if (&menu != &root) chain.attach(menu);
    });
    // A child of the root, so it goes with the tree. It watches the bar's own menus and not
    // submenus such as Find.
    auto* escape = new EscapeLeavesTheBar(&root);
    for (QAction* item : root.actions())
        if (QMenu* menu = item->menu()) menu->installEventFilter(escape);
}

// Defined here, where StackChooserMenu is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
MainMenu::~MainMenu() = default;

// Each call makes a new bar that belongs to the window. The bar does not own the menus, so closing
// one window leaves them to the others.
void MainMenu::install(QMainWindow& window) const {
    auto* bar = new QMenuBar(&window);
    for (QAction* item : root_->actions())
        if (QMenu* menu = item->menu()) bar->addMenu(menu);
    window.setMenuBar(bar);
}

// The walk cannot be stopped early, so the null check keeps the first match. A menu's own items
// come before those of its submenus: a selector in Edit itself wins over the same one in Find.
QAction* MainMenu::item(std::string_view name) const {
    QAction* found = nullptr;
    eachMenu(*root_, [&](QMenu& menu) {
        for (QAction* each : menu.actions())
            if (found == nullptr && selector(*each) == name) found = each;
    });
    return found;
}

// Titles are compared exactly, ellipsis included, and the root is passed over. The view need not
// end in a null character, hence the conversion by length.
QMenu* MainMenu::menu(std::string_view title) const {
    QMenu* found = nullptr;
    const QString wanted = QString::fromUtf8(title.data(), qsizetype(title.size()));
    eachMenu(*root_, [&](QMenu& menu) {
        if (found == nullptr && &menu != root_.get() && menu.title() == wanted) found = &menu;
    });
    return found;
}

} // namespace tarnix
