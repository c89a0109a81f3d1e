#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/browse/explore_flow.h"
#include "app/browse/explore_strips.h"
#include "app/drawer/drawer_controller.h"
#include "app/keys/keymap_center.h"
#include "app/kit/alert.h"
#include "app/kit/responder_chain.h"
#include "app/kit/status_line.h"
#include "app/library/library_destination.h"
#include "app/main_window_controller.h"
#include "app/people/people_controller.h"
#include "app/people/people_flow.h"
#include "app/people/rules_controller.h"
#include "app/people/rules_flow.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_flow.h"
#include "app/shell/main_menu.h"
#include "app/viewer/notes_bar.h"
#include "app/viewer/viewer_controller.h"
#include "app/window_menus.h"
#include "core/indexing/indexer.h"
#include "core/labels/rule_commands.h"
#include "core/labels/tag_commands.h"
#include "core/people/people_commands.h"
#include "core/stacks/annotation_commands.h"
#include "core/stacks/range_commands.h"
#include "core/stacks/stack_commands.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "domain/base/error.h"
#include "keep_fixture.h"
#include "store/faces.h"
#include "store/rules.h"
#include "store/settings.h"
#include "store/stacks.h"
#include "store/tags.h"
#include "support/patience.h"
#include "support/people_fixture.h"
#include "support/unit_vectors.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using Focus = MainViewController::Focus;
using namespace std::chrono_literals;
using testing::probe;
using testing::processEventsUntil;

// Nothing at the end of the chain takes Undo or Redo.
struct Delegate final : Responder {
    bool answers(std::string_view) const override { return false; }
    void perform(std::string_view, QAction&) override {}
};

StudioAdapters undoAdapters() {
    StudioAdapters adapters = testing::searchAdapters();
    adapters.faces = std::make_shared<testing::NamedFaceAnalyzer>("dlib-facecrop-v1");
    return adapters;
}

// A main window as the application builds it, menu bar and shipped keymap
// included, over a real studio: three clips of a one-second shot each found
// for "beach", a stack "Selects" holding one select in the drawer, faces in
// the first clip, and an empty history. The keys are on the grid.
struct UndoWindow : testing::ShippedKeys, testing::SearchStudio {
    std::vector<std::vector<ShotID>> clips = [this] {
        std::vector<std::vector<ShotID>> made;
        for (const char* name : {"beach1.mov", "beach2.mov", "beach3.mov"}) made.push_back(addClip(name, 1));
        return made;
    }();
    std::vector<FaceID> faces = service.thread.run([this] {
        StudioStore& store = *service.store;
        const ClipID clip = tarnix::shot(store, clips[0][0])->clipID;
        replaceFaces(store, clip, service.studio->indexer.faces->name(),
                     {{0.2, 0.4, 0.4, 0.2, 0.2, 0.8, testing::axis(0)}});
        std::vector<FaceID> ids;
        for (const Face& face : tarnix::faces(store, clip)) ids.push_back(face.id);
        return ids;
    });
    Stack stack = service.thread.run([this] {
        const Stack made = createStack(*service.studio, project, "Selects");
        insertRange(*service.store, made.id, clips[2][0], {0, 1}, std::nullopt, std::nullopt, std::nullopt);
        return made;
    });

    Delegate delegate;
    ResponderChain chain{delegate};
    MainMenu menus{chain, {}};
    MainWindowController controller{*service.link, std::nullopt};
    MainViewController& main = controller.areas()->main;
    ResultsGridController& grid = *probe(main).grid();
    DrawerController& drawer = *probe(main).drawer();
    ViewerController& viewer = *probe(main).viewer();

    UndoWindow() : testing::SearchStudio(undoAdapters()) {
        testing::showWithMenus(controller.window(), menus);
        EXPECT_TRUE(processEventsUntil([&] { return main.currentProject().has_value(); }, 60s));
        probe(main).queryField()->setText("beach");
        probe(main).search()->runSearch(true);
        EXPECT_TRUE(processEventsUntil([&] { return grid.results().size() == 3; }, 60s)) << grid.results().size();
        bool reloaded = false;
        drawer.reload(stack.id, [&] { reloaded = true; });
        EXPECT_TRUE(processEventsUntil([&] { return reloaded && drawer.state.items().size() == 1; }, 60s));
        // What setting up the studio left to undo is no part of a test.
        service.thread.run([this] { service.studio->undoManager.removeAllActions(); });
        EXPECT_TRUE(processEventsUntil([&] { return service.link->fanout().undoOffer == UndoOffer{}; }, 60s));
        keysOnGrid();
    }
    ~UndoWindow() {
        KeymapCenter::shared().resetAll();
        KeymapCenter::shared().setMainMenu(nullptr);
    }

    // The keys on the work area's grid, or its drawer opened and its first
    // select chosen, as a click there gives them.
    void keysOnGrid() {
        main.QWidget::setFocus(Qt::MouseFocusReason);
        main.setFocus(Focus::grid);
        QApplication::processEvents();
    }
    void keysOnDrawer() {
        probe(main).drawerPane().setExpanded(true);
        main.QWidget::setFocus(Qt::MouseFocusReason);
        main.setFocus(Focus::stack);
        if (!drawer.state.items().empty()) drawer.select(0);
        QApplication::processEvents();
    }

    // A real key press into whatever has the keyboard.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr ? focused : &controller.window(), key, modifiers);
    }
    void undoKeys() { press(Qt::Key_Z, Qt::ControlModifier); }
    void redoKeys() { press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

    // The Edit menu's item as a person sees it with the menu open.
    QAction& item(const char* selector) {
        QMenu& edit = *menus.menu("Edit");
        Q_EMIT edit.aboutToShow();
        QAction& found = *menus.item(selector);
        Q_EMIT edit.aboutToHide();
        return found;
    }
    std::string itemTitle(const char* selector) {
        QAction& found = item(selector);
        Q_EMIT menus.menu("Edit")->aboutToShow();
        const std::string title = (found.isEnabled() ? "" : "greyed ") + found.text().toStdString();
        Q_EMIT menus.menu("Edit")->aboutToHide();
        return title;
    }
    // Waits for the menu to read so; what it read last goes in the message.
    ::testing::AssertionResult menuReads(const std::string& undo, const std::string& redo) {
        if (processEventsUntil([&] { return itemTitle("undo") == undo && itemTitle("redo") == redo; }, 60s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the menu reads " << itemTitle("undo") << ", " << itemTitle("redo");
    }

    // Typing at the end of the query field, clicked into as a person does.
    QueryField& typeInQuery(const char* text) {
        QueryField& field = *probe(main).queryField();
        field.textView->setFocus(Qt::MouseFocusReason);
        field.textView->moveCursor(QTextCursor::End);
        QTest::keyClicks(field.textView, text);
        return field;
    }

    std::string undoTitleInTheOpenMenu() { return testing::undoTitleInTheOpenMenu(controller.window(), menus); }

    QString status() const { return drawer.views.trailingLabel->status(); }
    ShotID shownShot() const { return viewer.state.current()->shot.id; }
    ClipID shownClip() const { return viewer.state.current()->clip.id; }
};

std::string grid(UndoWindow& window) {
    std::ostringstream shown;
    for (const ShotResult& result : window.grid.results()) shown << result.shot.id.raw << ' ';
    return shown.str();
}

std::string drawerItems(UndoWindow& window) {
    std::ostringstream shown;
    for (const StackItem& item : window.drawer.state.items())
        shown << item.range.shotID.raw << ':' << item.range.range.start << '-' << item.range.range.end << ' ';
    return shown.str();
}

std::string stackNames(UndoWindow& window) {
    std::ostringstream shown;
    for (const Stack& stack : window.drawer.state.stacks()) shown << stack.name << ';';
    return shown.str();
}

std::string notes(UndoWindow& window) {
    std::ostringstream shown;
    for (const Annotation& note : window.viewer.views.notesBar->notes) shown << note.text << ';';
    return shown.str();
}

std::string tags(UndoWindow& window) {
    std::ostringstream shown;
    for (const std::string& tag : window.viewer.state.loads().tags) shown << tag << ';';
    return shown.str();
}

// Every status the drawer's line showed, in order.
class StatusesShown final : public QObject {
public:
    explicit StatusesShown(StatusLine& line) : line_(line) { line.installEventFilter(this); }

    bool said(const QString& status) const { return std::ranges::find(shown_, status) != shown_.end(); }
    std::string all() const { return shown_.join(" | ").toStdString(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The line's tool tip carries each status it is given.
        if (event->type() == QEvent::ToolTipChange) shown_.append(line_.status());
        return false;
    }

private:
    StatusLine& line_;
    QStringList shown_;
};

std::string rulesPage(UndoWindow& window) {
    std::ostringstream shown;
    for (const Rule& rule : probe(window.main).rules()->rulesController->rules) shown << rule.value << ';';
    return shown.str();
}

std::string peoplePage(UndoWindow& window) {
    std::ostringstream shown;
    for (const Person& person : probe(window.main).people()->peopleController->people) shown << person.name << ';';
    return shown.str();
}

// Each command done as the window does it, then Ctrl+Z and Ctrl+Shift+Z
// pressed into the panel that has the keys: the window shows the studio as
// before the command, then as after it, and the Edit menu names the step.
TEST(WindowUndo, EachCommandIsUndoneAndRedoneFromTheKeysWithWhatTheWindowShows) {
    struct Case {
        const char* step;
        std::function<void(UndoWindow&)> prepare;
        std::function<void(UndoWindow&)> act;
        std::function<std::string(UndoWindow&)> shown;
    };
    const auto onStudio = [](auto command) {
        return [command](UndoWindow& window) {
            window.service.thread.run([&] { command(window, *window.service.studio); });
        };
    };
    // The page made as the library makes it, its questions answered
    // "Only New Footage".
    const auto page = [](LibraryDestination destination) {
        return [destination](UndoWindow& window) {
            window.main.organizePage(destination);
            if (probe(window.main).rules()) probe(window.main).rules()->alert = [](const Alert&) { return 1; };
            window.service.drain();
        };
    };
    const Case cases[] = {
        {"Reject", {}, [](UndoWindow& window) { window.press(Qt::Key_X); }, grid},
        {"Add to Stack", {}, [](UndoWindow& window) { window.press(Qt::Key_E); }, drawerItems},
        {"Remove from Stack", [](UndoWindow& window) { window.keysOnDrawer(); },
         [](UndoWindow& window) { window.press(Qt::Key_Backspace); }, drawerItems},
        {"Trim",
         {},
         onStudio([](UndoWindow& window, Studio& studio) {
             setRange(studio, window.drawer.state.items().front().range.id, 0.25, 0.75);
         }),
         drawerItems},
        {"Rename Stack",
         {},
         onStudio([](UndoWindow& window, Studio& studio) { renameStack(studio, window.stack.id, "Keepers"); }),
         stackNames},
        {"Annotate",
         {},
         onStudio([](UndoWindow& window, Studio& studio) {
             addAnnotation(studio, window.shownShot(), {0, 0.5}, "gull lands");
         }),
         notes},
        {"Tag golden",
         {},
         onStudio([](UndoWindow& window, Studio& studio) { addTags(studio, {"golden"}, {window.shownClip()}); }),
         tags},
        {"Add Rule", page(LibraryDestination::rules()),
         [](UndoWindow& window) {
             Rule rule;
             rule.when = {FilterPredicate("clip", "beach1")};
             rule.value = "dunes";
             probe(window.main).rules()->saveRule(rule);
         },
         rulesPage},
        {"Name Person", page(LibraryDestination::people()),
         [](UndoWindow& window) { probe(window.main).people()->nameFaces(window.faces, "Ana"); }, peoplePage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        UndoWindow window;
        if (c.prepare) c.prepare(window);
        const std::string before = c.shown(window);
        const bool onDrawer = window.main.keyContext() == KeyContext::stack;
        c.act(window);
        ASSERT_TRUE(processEventsUntil([&] { return c.shown(window) != before; }, 60s)) << before;
        const std::string after = c.shown(window);
        EXPECT_TRUE(window.menuReads("Undo " + std::string(c.step), "greyed Redo"));

        // The keys stay where the command left them: the grid, or the drawer.
        if (onDrawer)
            window.keysOnDrawer();
        else
            window.keysOnGrid();
        window.undoKeys();
        EXPECT_TRUE(processEventsUntil([&] { return c.shown(window) == before; }, 60s))
            << c.shown(window) << " after undo, before: " << before;
        EXPECT_TRUE(window.menuReads("greyed Undo", "Redo " + std::string(c.step)));

        window.redoKeys();
        EXPECT_TRUE(processEventsUntil([&] { return c.shown(window) == after; }, 60s))
            << c.shown(window) << " after redo, after: " << after;
        EXPECT_TRUE(window.menuReads("Undo " + std::string(c.step), "greyed Redo"));
    }
}

// A name given on the people page, typed and Return, shows in the cull
// area's people strip, and goes and comes back with its undo and redo, as
// the page's own list does.
TEST(WindowUndo, ThePeopleStripFollowsTheNamesGivenOnThePeoplePage) {
    UndoWindow window;
    // Three faces of one person in the first clip, the faces of every clip
    // found.
    window.service.thread.run([&] {
        StudioStore& store = *window.service.store;
        const ClipID clip = tarnix::shot(store, window.clips[0][0])->clipID;
        std::vector<NewFace> made;
        for (std::size_t own : {5, 6, 7})
            made.push_back({0.2 + double(own) * 0.01, 0.4, 0.4, 0.2, 0.2, 0.8, testing::near(0, own)});
        replaceFaces(store, clip, window.service.studio->indexer.faces->name(), made);
        for (const std::vector<ShotID>& shots : window.clips)
            updateFaceState(store, tarnix::shot(store, shots[0])->clipID, IndexState::indexed);
        setFacesEnabled(store, true);
    });
    const auto choose = [&](const char* menu, const char* selector) {
        Q_EMIT window.menus.menu(menu)->aboutToShow();
        window.menus.item(selector)->trigger();
        Q_EMIT window.menus.menu(menu)->aboutToHide();
    };
    PeopleStrip& strip = *probe(window.main).explore()->explore.people;
    // What the strip shows: the names of its buttons, or its empty text.
    const auto stripShows = [&] {
        std::string shown;
        for (const QToolButton* button : strip.buttons())
            shown += button->text().section('\n', 0, 0).toStdString() + ";";
        return shown.empty() ? strip.empty->text().toStdString() : shown;
    };
    const std::string nobody = "Nobody has a name yet. Name people in Library \u203A People.";
    choose("View", "showPeopleView");
    ASSERT_TRUE(processEventsUntil([&] { return stripShows() == nobody; }, 60s)) << stripShows();

    choose("View", "openPeople");
    ASSERT_EQ(window.controller.areas()->area(), Area::library);
    PeopleFlow& people = *probe(window.main).people();
    ASSERT_TRUE(processEventsUntil(
        [&] { return people.peopleController && people.peopleController->clusters.size() == 1; }, 60s));
    ClusterRow* group = nullptr;
    const auto groupShown = [&] {
        group = nullptr;
        for (QWidget* view : people.peopleController->arrangedViews())
            if (auto* row = dynamic_cast<ClusterRow*>(view); row != nullptr && row->isVisible()) group = row;
        return group != nullptr;
    };
    ASSERT_TRUE(processEventsUntil(groupShown, 60s));
    // The library's own reload, answered later, shows the page again and
    // makes its rows anew: the row typed into is one the last answer made.
    window.service.drain();
    ASSERT_TRUE(processEventsUntil(groupShown, 60s));
    QTest::mouseClick(group->field, Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), "Marta");
    // The Edit menu opened over the field is for the typing: it names
    // nobody, and leaves the keyboard in the field.
    EXPECT_EQ(window.undoTitleInTheOpenMenu(), "Undo");
    EXPECT_EQ(group->field->text(), QString("Marta"));
    EXPECT_EQ(QApplication::focusWidget(), group->field);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return peoplePage(window) == "Marta;"; }, 60s)) << peoplePage(window);

    choose("View", "showCull");
    EXPECT_TRUE(processEventsUntil([&] { return stripShows() == "Marta;"; }, 60s)) << stripShows();

    window.keysOnGrid();
    window.undoKeys();
    EXPECT_TRUE(processEventsUntil([&] { return stripShows() == nobody; }, 60s)) << stripShows() << " after undo";
    window.redoKeys();
    EXPECT_TRUE(processEventsUntil([&] { return stripShows() == "Marta;"; }, 60s)) << stripShows() << " after redo";
}

// The Edit menu's items, triggered as a person chooses them, take the
// studio's steps in turn; a step taken by another program shows in the menu
// the next time it opens.
TEST(WindowUndo, TheEditMenuNamesTheStudiosStepsWhoeverTookThem) {
    UndoWindow window;
    EXPECT_TRUE(window.menuReads("greyed Undo", "greyed Redo"));
    window.press(Qt::Key_X);
    ASSERT_TRUE(window.menuReads("Undo Reject", "greyed Redo"));
    window.service.thread.run([&] { renameStack(*window.service.studio, window.stack.id, "Keepers"); });
    ASSERT_TRUE(window.menuReads("Undo Rename Stack", "greyed Redo"));

    window.item("undo").trigger();
    EXPECT_TRUE(window.menuReads("Undo Reject", "Redo Rename Stack"));
    EXPECT_TRUE(processEventsUntil([&] { return stackNames(window) == "Selects;"; }, 60s)) << stackNames(window);

    // As the undo tool does, from the studio thread.
    window.service.thread.run([&] { undoStep(*window.service.studio); });
    EXPECT_TRUE(window.menuReads("greyed Undo", "Redo Reject"));
    EXPECT_TRUE(processEventsUntil([&] { return window.grid.results().size() == 3; }, 60s)) << grid(window);

    window.item("redo").trigger();
    EXPECT_TRUE(window.menuReads("Undo Reject", "Redo Rename Stack"));
}

// While a text field or a text view has the keyboard, Undo takes back its
// typing and leaves the studio's step; the menu shows the field's history.
TEST(WindowUndo, ATextViewWithTheKeyboardUndoesItsTypingApartFromTheStudio) {
    UndoWindow window;
    window.press(Qt::Key_X);
    ASSERT_TRUE(window.menuReads("Undo Reject", "greyed Redo"));
    const std::string rejected = grid(window);

    // The query field, with the application's history of typing.
    QueryField& field = window.typeInQuery(" dog");
    ASSERT_EQ(field.text(), "beach dog");
    EXPECT_EQ(window.itemTitle("undo"), "Undo");
    window.undoKeys();
    EXPECT_NE(field.text(), "beach dog");
    EXPECT_TRUE(field.text().startsWith("beach"));
    window.item("redo").trigger();
    EXPECT_EQ(field.text(), "beach dog");

    // A text view of the window's own, as the shot list's editor is.
    auto* editor = new QPlainTextEdit(&window.main);
    editor->show();
    editor->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(editor, "wide");
    EXPECT_EQ(window.itemTitle("undo"), "Undo");
    window.undoKeys();
    EXPECT_EQ(editor->toPlainText(), "");
    EXPECT_EQ(window.itemTitle("undo"), "greyed Undo");
    window.item("undo").trigger();

    // A line field, as a rename or a note is typed in.
    auto* line = new QLineEdit(&window.main);
    line->show();
    line->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(line, "Keepers");
    window.item("undo").trigger();
    EXPECT_NE(line->text(), "Keepers");
    delete line;
    delete editor;

    window.service.drain();
    QApplication::processEvents();
    EXPECT_EQ(grid(window), rejected) << "the studio's step was left";
    EXPECT_TRUE(window.menuReads("Undo Reject", "greyed Redo"));
    // With the keys back on the grid, Undo is the studio's again.
    window.keysOnGrid();
    window.undoKeys();
    EXPECT_TRUE(window.menuReads("greyed Undo", "Redo Reject"));
}

// The Edit menu opened by a click on the menu bar, as a person opens it,
// reads the history of what has the keyboard: the query field's typing
// while the field has it, the studio's step once the grid has it again.
// Closed with Escape, it leaves the keyboard in the field: Ctrl+Z pressed
// next undoes the typing, not the studio's step.
TEST(WindowUndo, TheEditMenuOpenedByAClickFollowsTheKeyboardAndEscapeLeavesItThere) {
    UndoWindow window;
    window.press(Qt::Key_X);
    ASSERT_TRUE(window.menuReads("Undo Reject", "greyed Redo"));
    const std::string rejected = grid(window);
    QueryField& field = window.typeInQuery(" boat");

    EXPECT_EQ(window.undoTitleInTheOpenMenu(), "Undo");
    EXPECT_EQ(QApplication::focusWidget(), field.textView);
    window.undoKeys();
    EXPECT_EQ(field.text(), QString("beach"));
    EXPECT_EQ(window.service.link->fanout().undoOffer.undoName, "Reject");
    EXPECT_EQ(grid(window), rejected);

    window.keysOnGrid();
    EXPECT_EQ(window.undoTitleInTheOpenMenu(), "Undo Reject");
}

// The menu bar taken by the keyboard, from Alt pressed alone or with a menu
// opened from there, and left with Escape gives the keys back to the query
// field it took them from: Ctrl+Z then undoes the typing, not the studio's
// step. Every key goes to the window as the desktop sends it.
TEST(WindowUndo, TheMenuBarTakenByTheKeyboardGivesTheKeysBackOnEscape) {
    struct Case {
        const char* road;
        std::vector<Qt::Key> keys;
    };
    const Case cases[] = {
        {"Alt, then Escape", {Qt::Key_Alt, Qt::Key_Escape}},
        {"Alt, a menu opened with Down, then Escape twice",
         {Qt::Key_Alt, Qt::Key_Down, Qt::Key_Escape, Qt::Key_Escape}},
        {"Alt, the next menu with Right, Down, then Escape twice",
         {Qt::Key_Alt, Qt::Key_Right, Qt::Key_Down, Qt::Key_Escape, Qt::Key_Escape}},
    };
    UndoWindow window;
    window.press(Qt::Key_X);
    ASSERT_TRUE(window.menuReads("Undo Reject", "greyed Redo"));
    const std::string rejected = grid(window);
    QWindow& shown = *window.controller.window().windowHandle();
    auto* bar = window.controller.window().findChild<QMenuBar*>();
    for (const Case& c : cases) {
        QueryField& field = window.typeInQuery(" boat");
        const QString typed = field.text();
        for (Qt::Key key : c.keys) {
            if (key == Qt::Key_Alt) {
                QTest::keyPress(&shown, Qt::Key_Alt, Qt::AltModifier);
                QTest::keyRelease(&shown, Qt::Key_Alt);
                EXPECT_EQ(QApplication::focusWidget(), bar) << c.road << ": the bar has the keys";
            } else {
                QTest::keyClick(&shown, key);
            }
            QApplication::processEvents();
        }
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.road;
        EXPECT_EQ(QApplication::focusWidget(), field.textView) << c.road;
        QTest::keyClick(&shown, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_NE(field.text(), typed) << c.road << ": the typing is undone";
        EXPECT_EQ(window.service.link->fanout().undoOffer.undoName, "Reject") << c.road;
        EXPECT_EQ(grid(window), rejected) << c.road;
        field.setText("beach");
    }
}

// A rule saved with "Apply to Existing" leaves the keyboard in the row it
// was written in: what is typed next goes there, and the Edit menu and
// Ctrl+Z both act on that typing, the rule staying saved as it was.
TEST(WindowUndo, ARuleSavedByItsButtonLeavesTheKeysInItsRow) {
    UndoWindow window;
    window.menus.item("openRules")->trigger();
    RulesFlow& flow = *probe(window.main).rules();
    ASSERT_TRUE(processEventsUntil([&] { return flow.rulesController && flow.rulesController->isVisible(); }));
    RulesController& page = *flow.rulesController;
    int asked = 0;
    flow.alert = [&asked](const Alert& question) {
        ++asked;
        const std::unique_ptr<QMessageBox> box = alertBox(question);
        QTimer::singleShot(0, box.get(), [&box] { QTest::mouseClick(box->buttons().front(), Qt::LeftButton); });
        return runAlertBox(*box, question);
    };
    // Keys as the desktop hands them over: to the window, which passes them
    // to whatever holds its keyboard.
    QWindow& top = *window.controller.window().windowHandle();
    const auto type = [&](const QString& text) {
        for (const QChar letter : text) QTest::keyClick(&top, letter.toLatin1());
    };

    // The save's status is not held: the search it runs again clears it,
    // and may do so before the test looks.
    const StatusesShown statuses(*window.drawer.views.trailingLabel);

    QTest::mouseClick(page.addButton, Qt::LeftButton);
    type("clip:beach1");
    QTest::mouseClick(page.ruleRows().front()->value, Qt::LeftButton);
    type("dunes");
    QTest::keyClick(&top, Qt::Key_Return);
    const auto savedAndApplied = [&] {
        return window.service.thread.run([&] {
            StudioStore& store = *window.service.store;
            const std::vector<Rule> stored = rules(store);
            const ClipID matched = tarnix::shot(store, window.clips[0][0])->clipID;
            return stored.size() == 1 && stored[0].value == "dunes" &&
                   tarnix::tags(store, matched) == std::vector<std::string>{"dunes"};
        });
    };
    ASSERT_TRUE(processEventsUntil(savedAndApplied, 60s));
    ASSERT_TRUE(processEventsUntil(
        [&] { return rulesPage(window) == "dunes;" && page.ruleRows().front()->rule.id.raw != 0; }, 60s));
    EXPECT_TRUE(statuses.said("rule applied to 1 clips")) << statuses.all();
    EXPECT_TRUE(
        processEventsUntil([&] { return window.service.link->fanout().undoOffer.undoName == "Add Rule"; }, 60s));

    RuleRow& saved = *page.ruleRows().front();
    type("s");
    EXPECT_EQ(saved.value->text(), QString("duness"));
    // The menu opened over the field saves nothing, and leaves the
    // keyboard in it.
    EXPECT_EQ(window.undoTitleInTheOpenMenu(), "Undo");
    EXPECT_EQ(asked, 1);
    QTest::keyClick(&top, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(saved.value->text(), QString("dunes"));
    EXPECT_EQ(rulesPage(window), "dunes;");
    EXPECT_EQ(window.service.link->fanout().undoOffer.undoName, "Add Rule");
}

// An undo whose writes fail says in the status line which step could not be
// undone and why, and the Edit menu offers the step again under its name;
// chosen again once the failure has passed, it is undone.
TEST(WindowUndo, AFailedUndoSaysWhichStepAndWhyAndStaysOffered) {
    UndoWindow window;
    auto failing = std::make_shared<bool>(true);
    window.service.thread.run([&] {
        registerUndo(*window.service.studio, {"Rename Stack",
                                              [failing] {
                                                  if (*failing) throw Error("The stack's drive went away.");
                                              },
                                              [] {},
                                              {},
                                              {}});
    });
    ASSERT_TRUE(window.menuReads("Undo Rename Stack", "greyed Redo"));
    window.undoKeys();
    ASSERT_TRUE(processEventsUntil([&] { return !window.status().isEmpty(); }, 60s));
    EXPECT_EQ(window.status(), "Rename Stack couldn't be undone: The stack's drive went away.");
    EXPECT_TRUE(window.menuReads("Undo Rename Stack", "greyed Redo"));

    window.service.thread.run([&] { *failing = false; });
    window.item("undo").trigger();
    EXPECT_TRUE(window.menuReads("greyed Undo", "Redo Rename Stack"));
}

} // namespace
} // namespace tarnix
