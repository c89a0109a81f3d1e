#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <vector>

#include "app/coverage/coverage_flow.h"
#include "app/coverage/coverage_view.h"
#include "app/drawer/drawer_controller.h"
#include "app/drawer/drawer_fixture.h"
#include "app/drawer/stack_list.h"
#include "app/kit/area.h"
#include "app/main_window/main_view_controller.h"
#include "app/panel_answers.h"
#include "core/coverage/moment_rows.h"
#include "core/studio/index_invalidation.h"
#include "store/clips.h"
#include "store/shots.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// Whether the keys typed now reach the work area's key routing: the
// keyboard is on a shown widget of the main view, not on nothing, on a
// closed field or elsewhere in the window.
bool keysReachTheWorkArea(testing::DrawerWindow& window) {
    QWidget* focused = QApplication::focusWidget();
    return focused != nullptr && focused->isVisible() &&
           (focused == &window.main() || window.main().isAncestorOf(focused)) &&
           qobject_cast<QLineEdit*>(focused) == nullptr;
}

// The stack's name ended, given with Return or dropped with Escape, with
// the drawer open or opened by the rename itself: the keys go back to the
// work area however the drawer's reload after it falls, and Ctrl+E then
// exports the stack.
TEST(KeysAfterAnEdit, AStacksNameEndedGivesTheKeysBackToTheWorkArea) {
    struct Case {
        const char* name;
        bool drawerOpen;
        Qt::Key ending;
        const char* stored;
    };
    const Case cases[] = {
        {"given, the drawer open", true, Qt::Key_Return, "Morning"},
        {"given, the drawer opened by the rename", false, Qt::Key_Return, "Morning"},
        {"dropped", true, Qt::Key_Escape, "Stack 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::DrawerWindow window;
        DrawerController& drawer = window.drawer;
        testing::PanelAnswers panels;
        testing::probe(window.main()).drawerPane().setExpanded(c.drawerOpen);
        window.press(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_TRUE(processEventsUntil([&] { return drawer.state.renaming().has_value(); }));
        const QPointer<QLineEdit> name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(name);
        window.type("Morning");
        window.press(c.ending);
        ASSERT_TRUE(processEventsUntil([&] {
            return !drawer.state.renaming() && drawer.running.reloads == 0 &&
                   drawer.views.titleLabel->text() == c.stored;
        })) << drawer.views.titleLabel->text().toStdString();
        EXPECT_EQ(window.stored().name, c.stored);
        QApplication::processEvents();
        ASSERT_TRUE(keysReachTheWorkArea(window))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");

        window.press(Qt::Key_E, Qt::ControlModifier);
        EXPECT_TRUE(processEventsUntil([&] { return panels.asked.size() == 1; })) << "Ctrl+E exports the stack";
    }
}

// A moment typed into the story sheet's field and given with Return: the
// field keeps the keyboard for the next one, and Ctrl+Z takes back the
// moment just added, while typing in the field is undone in the field.
TEST(KeysAfterAnEdit, CtrlZRightAfterAMomentIsAddedTakesTheMomentBack) {
    testing::DrawerWindow window;
    window.service.thread.run([&] {
        StudioStore& store = *window.service.store;
        const ClipID clip = addClip(store, window.project, (window.service.dir / "A001.mov").string(), std::nullopt,
                                    MediaKind::video, std::nullopt)
                                ->id;
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        replaceShots(store, clip, {{{0, 4}, 0, std::vector<float>(StudioStore::vectorValues, 0.0f)}});
        invalidateIndex(*window.service.studio);
    });
    window.controller.areas()->setArea(Area::story);
    CoverageFlow& flow = *testing::probe(window.main()).coverageFlow();
    CoverageView& sheet = *flow.coverage;
    // The field's text area is what a click lands on.
    QWidget& field = *sheet.addField->viewport();
    ASSERT_TRUE(processEventsUntil([&] { return !flow.coverageLoading && window.clickable(field); }));
    const auto added = [&] {
        return std::any_of(sheet.state.rows.begin(), sheet.state.rows.end(), [](const CoverageRows::Row& row) {
            const auto* moment = std::get_if<MomentCoverage>(&row);
            return moment != nullptr && moment->moment.name == "first kiss";
        });
    };

    window.click(field);
    ASSERT_EQ(QApplication::focusWidget(), sheet.addField);
    window.type("first kiss");
    window.press(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil(added));
    EXPECT_EQ(window.undoStep(), "Add Moment");
    EXPECT_EQ(QApplication::focusWidget(), sheet.addField) << "the next moment is typed at once";

    window.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(processEventsUntil([&] { return !added(); })) << "the moment was not taken back";
    EXPECT_EQ(window.undoStep(), "");

    // Letters typed are the field's to take back, not the studio's.
    window.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(processEventsUntil(added)) << "redone";
    window.type("vows");
    window.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sheet.addField->toPlainText(), "");
    EXPECT_EQ(window.undoStep(), "Add Moment");
    window.service.thread.run([] {});
    QApplication::processEvents();
    EXPECT_TRUE(added());
}

} // namespace
} // namespace tarnix
