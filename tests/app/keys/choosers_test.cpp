/*
 * Checks menus whose items depend on the state of the window or the keymap, without popping them
 * up. The stack chooser is refilled by calling `rebuild`, the project menu by emitting
 * `aboutToShow` by hand, and the stack menu is completed when `MainMenu` is constructed. In the
 * first two tests a probe supplies stack names, the current project and callbacks to a real
 * window, so state is changed first, then the menu refilled, and only then are its items read.
 */
#include <gtest/gtest.h>

#include <QMenu>

#include "app/kit/responder_chain.h"
#include "app/shell/main_menu.h"
#include "app/shell/project_menu.h"
#include "app/shell/stack_chooser_menu.h"
#include "keys_fixture.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

// Three more than there are digits from 1 to 9, so that the cut-off at nine items shows.
std::vector<QString> twelveStacks() {
    std::vector<QString> names;
    for (int number = 1; number <= 12; ++number) names.push_back(QString("Stack %1").arg(number));
    return names;
}

TEST(StackChoosers, OfferTheFirstNineStacksWithDigitKeys) {
    testing::ShownMainWindow shown;
    MainViewController& main = shown.main();
    testing::probe(main).setStackNames(twelveStacks);
    std::vector<int> chosen;
    testing::probe(main).setOnChooseStack([&](int position) { chosen.push_back(position); });
    StackChooserMenu choose(StackChooserMenu::Kind::choose, [&] { return &shown.controller; });
    EXPECT_EQ(choose.menuItem()->text(), "Choose Stack");

    choose.rebuild(choose.submenu());
    const QList<QAction*> items = choose.submenu().actions();
    // Stops on a wrong count, since the loop and the trigger below index up to items[8].
    ASSERT_EQ(items.size(), 9);
    for (int index = 0; index < 9; ++index) {
        EXPECT_EQ(items[index]->text(), QString("Stack %1").arg(index + 1));
        EXPECT_EQ(items[index]->data().toInt(), index + 1);
        EXPECT_EQ(items[index]->shortcut().toString(QKeySequence::NativeText), QString("Ctrl+%1").arg(index + 1));
    }
    // Positions count from one: the item at index 8 carries 9 as its data, and 9 is what the
    // callback receives.
    items[8]->trigger();
    EXPECT_EQ(chosen, std::vector<int>{9});

    // stack.pick on Super and the digits, as a preset may put it.
    testing::TarnixKeymap::center().selectPreset(testing::superDigitsPreset);
    choose.rebuild(choose.submenu());
    // The preset spells this chord "ctrl+1". In chord texts ctrl is the Super key, which Qt calls
    // Meta, while cmd is the key Qt shows as Ctrl.
    EXPECT_EQ(choose.submenu().actions()[0]->shortcut().toString(QKeySequence::NativeText), "Meta+1");

    // Unbound: no keys, the items still there.
    testing::TarnixKeymap::center().selectPreset(testing::noStackKeysPreset);
    choose.rebuild(choose.submenu());
    ASSERT_EQ(choose.submenu().actions().size(), 9);
    EXPECT_TRUE(choose.submenu().actions()[0]->shortcut().isEmpty());

    testing::probe(main).setStackNames([] { return std::vector<QString>{}; });
    StackChooserMenu move(StackChooserMenu::Kind::move, [&] { return &shown.controller; });
    move.rebuild(move.submenu());
    ASSERT_EQ(move.submenu().actions().size(), 1);
    EXPECT_EQ(move.submenu().actions()[0]->text(), "No Stacks");
    EXPECT_FALSE(move.submenu().actions()[0]->isEnabled());
}

TEST(ProjectMenu, OffersTheShownProjectsActions) {
    testing::ShownMainWindow shown;
    MainViewController& main = shown.main();
    testing::Nobody nobody;
    ResponderChain chain(nobody);
    MainMenu menus(chain, {}, [&] { return &shown.controller; });
    QMenu& project = *menus.menu(MainMenu::projectTitle);

    Q_EMIT project.aboutToShow();
    ASSERT_EQ(project.actions().size(), 1);
    EXPECT_EQ(project.actions()[0]->text(), "No Project");
    EXPECT_FALSE(project.actions()[0]->isEnabled());

    Project shownProject;
    shownProject.id = ProjectID(7);
    shownProject.name = "Harbour";
    testing::probe(main).projects().current = shownProject;
    // The id in the title proves that the current project was handed over. The action belongs to
    // the `QMenu` returned here and dies with it, so that menu has to be kept for as long as its
    // items are on show.
    testing::probe(main).setProjectMenu([](ProjectID chosen) {
        auto menu = std::make_unique<QMenu>();
        menu->addAction(QString("Open project %1").arg(chosen.raw));
        return menu;
    });
    std::vector<std::string> renamed;
    main.setOnWantsRename([&](const Project& chosen) { renamed.push_back(chosen.name); });
    Q_EMIT project.aboutToShow();
    QStringList titles;
    for (const QAction* item : project.actions()) titles << (item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(titles, QStringList({"Rename…", "-", "Open project 7"}));

    // Chosen, the item runs once the menu has closed.
    QAction* rename = project.actions()[0];
    // The item is fetched before the menu hides and triggered after the queued events have run, so
    // any tidying up on hiding must leave it alive and connected.
    Q_EMIT project.aboutToHide();
    QApplication::processEvents();
    rename->trigger();
    EXPECT_EQ(renamed, std::vector<std::string>{"Harbour"});
}

TEST(StackMenu, HoldsTheStackCommandsAroundTheLoopItems) {
    testing::TarnixKeymap keymap;
    testing::Nobody nobody;
    ResponderChain chain(nobody);
    auto* loop = new QMenu("Stack");
    loop->addAction("Rename Stack…");
    loop->addSeparator();
    loop->addAction("Preview From Here");
    MainMenu menus(chain, {loop});
    QStringList titles;
    for (const QAction* item : loop->actions()) titles << (item->isSeparator() ? "-" : item->text());
    // Read from `loop` itself, which `MainMenu` extends in place: its three entries keep their
    // order and its separator, with commands added before, between and after them.
    EXPECT_EQ(titles, QStringList({"Make Stacks", "Edit Moments as List", "Rename Stack…", "Delete Stack", "-",
                                   "Preview From Here", "-", "Choose Stack", "Move to Stack"}));
    delete loop;
}

} // namespace
} // namespace tarnix
