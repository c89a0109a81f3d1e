/*
 * Runs the main view as real widgets over a studio on a thread and checks its layout, its
 * remembered result unit, its listeners and its file drops. Each test first pins the "resultUnit"
 * default, then starts the studio, then builds the view, so destruction goes the other way: the
 * view ends before the studio it is linked to, and the default is cleared last. The view's inner
 * widgets are reached through testing::probe. Sizes and positions are read after
 * QApplication::processEvents, because showing and resizing take effect through posted events.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/hairline_split_view.h"
#include "app/kit/user_defaults.h"
#include "app/library/elsewhere_row.h"
#include "app/library/import_line.h"
#include "app/main_window/export_banner.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window_controller.h"
#include "app/search/query_field.h"
#include "app/studio_on_thread.h"
#include "support/patience.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

// Leaves no "resultUnit" behind for the next test.
struct ResultUnitDefault {
    explicit ResultUnitDefault(const std::optional<QString>& value) {
        // Both branches overwrite what was there: with no value the key is removed, so stored()
        // then gives an invalid QVariant rather than an empty string.
        if (value)
            userDefaults()->setValue("resultUnit", *value);
        else
            userDefaults()->remove("resultUnit");
    }
    ~ResultUnitDefault() { userDefaults()->remove("resultUnit"); }
    static QVariant stored() { return userDefaults()->value("resultUnit"); }
};

// The view has to be a descendant of root for mapTo. QRect's right() and bottom() name the last
// pixel inside, left + width - 1, which is why the checks below carry a - 1 or a + 1.
QRect inRoot(const QWidget& view, const QWidget& root) { return {view.mapTo(&root, QPoint(0, 0)), view.size()}; }

// The browse box is the split's left pane and starts at its left edge, so its width is also the
// divider's position.
int dividerAt(const MainViewController& main) { return testing::probe(main).browseBox()->width(); }

// One pixel either way is allowed for rounding. A 1440 wide view leaves a split of 1400, 54 % of
// that is 756, and 755 to 757 pass.
bool at54Percent(const MainViewController& main) {
    return std::abs(dividerAt(main) - std::lround(testing::probe(main).split()->width() * 0.54)) <= 1;
}

TEST(MainViewController, AtItsFirstLayoutTheSplitGivesTheResults54PercentAndTheRowsTheirPlaces) {
    ResultUnitDefault none(std::nullopt);
    testing::StudioOnThread service;
    MainViewController main(*service.link);
    main.resize(1440, 860);
    main.show();
    QApplication::processEvents();

    ASSERT_TRUE(testing::probe(main).didPlaceDivider());
    EXPECT_TRUE(at54Percent(main)) << dividerAt(main) << " of " << testing::probe(main).split()->width();
    EXPECT_GE(testing::probe(main).viewerView()->width(), 420);
    EXPECT_TRUE(testing::probe(main).titleRow()->isHidden());
    EXPECT_EQ(inRoot(*testing::probe(main).split(), main).left(), 20);
    EXPECT_EQ(inRoot(*testing::probe(main).split(), main).right(), 1440 - 20 - 1);

    // The import line and the banner are shown after the checks above, which therefore see the
    // first layout without them.
    testing::probe(main).importLine()->show("Added 2 clips", {}, 8);
    testing::probe(main).exportBanner()->showExport(
        "Exported Selects.fcpxml", QString("Open in Editor"), [] {}, [] {});
    QApplication::processEvents();
    const QRect line = inRoot(*testing::probe(main).importLine(), main);
    EXPECT_EQ(line.left(), 20);
    EXPECT_EQ(line.right(), 1440 - 20 - 1);
    EXPECT_LT(line.bottom(), inRoot(*testing::probe(main).split(), main).top());
    const QRect banner = testing::probe(main).exportBanner()->geometry();
    EXPECT_EQ(banner.right(), 1440 - 20 - 1);
    // The closed drawer is 40 high and ends 12 above the bottom, so its top is at 860 - 12 - 40 =
    // 808 and the banner has to end at 796.
    EXPECT_EQ(banner.bottom() + 1, testing::probe(main).drawerView()->y() - 12);
    EXPECT_EQ(testing::probe(main).drawerView()->geometry(), QRect(12, 860 - 12 - 40, 1440 - 24, 40));

    // The drawer opening moves what sits on it and the room kept above it.
    testing::probe(main).drawerView()->resize(testing::probe(main).drawerView()->width(), 284);
    // Resizing keeps the top left corner, so a drawer of 284 still starting at 808 would run past
    // the bottom; the view has to move it up to 860 - 12 - 284 = 564.
    QApplication::processEvents();
    EXPECT_EQ(testing::probe(main).drawerView()->geometry().bottom() + 1, 860 - 12);
    EXPECT_EQ(testing::probe(main).exportBanner()->geometry().bottom() + 1,
              testing::probe(main).drawerView()->y() - 12);
    // The room kept is the drawer's height and 12 on either side of it, 308 here; the elsewhere
    // row stays another 8 above that, at 316.
    EXPECT_EQ(testing::probe(main).bottomInset(), 284 + 24);
    EXPECT_EQ(testing::probe(main).elsewhereBottom(), 284 + 24 + 8);
    // Measures the same 316 on the widgets themselves, as the pixels left free beneath the row.
    EXPECT_EQ(testing::probe(main).gridView()->height() - testing::probe(main).elsewhereRow()->geometry().bottom() - 1,
              284 + 24 + 8);
}

TEST(MainViewController, ADividerIsPlacedAtTheFirstRealWidthAndADraggedOneStays) {
    ResultUnitDefault none(std::nullopt);
    testing::StudioOnThread service;
    QWidget window;
    // The window owns the view as its child, so nothing deletes it here.
    auto* main = new MainViewController(*service.link, &window);
    window.resize(1600, 860);
    // The window has no layout, so the view keeps this zero width while it is shown. A divider
    // placed now would be 54 % of nothing and count as placed.
    main->setGeometry(0, 0, 0, 860);
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(testing::probe(main).didPlaceDivider());

    main->resize(1440, 860);
    QApplication::processEvents();
    ASSERT_TRUE(testing::probe(main).didPlaceDivider());
    EXPECT_TRUE(at54Percent(*main));

    // The user drags the divider; a wider window then widens the results
    // only, and the divider does not go back to 54 %.
    testing::probe(main).split()->setSizes(
        {600, testing::probe(main).split()->width() - 600 - testing::probe(main).split()->handleWidth()});
    QApplication::processEvents();
    const int viewer = testing::probe(main).viewerView()->width();
    main->resize(1600, 860);
    QApplication::processEvents();
    EXPECT_EQ(testing::probe(main).viewerView()->width(), viewer);
    // The split grows from 1400 to 1560 and the results take all 160, ending at 760; going back to
    // 54 % would give 842.
    EXPECT_EQ(dividerAt(*main), 600 + 160);
}

TEST(MainViewController, TheResultUnitStartsFromTheDefaultAndStoresOnlyAChange) {
    struct Case {
        std::optional<QString> stored;
        ResultUnit starts;
    };
    // An unknown word such as "banana" starts as moments, just like no value at all.
    for (const Case& test : {Case{QString("clips"), ResultUnit::clips}, Case{QString("moments"), ResultUnit::moments},
                             Case{QString("banana"), ResultUnit::moments}, Case{std::nullopt, ResultUnit::moments}}) {
        const ResultUnitDefault stored(test.stored);
        testing::StudioOnThread service;
        MainViewController main(*service.link);
        EXPECT_EQ(main.resultUnit(), test.starts) << test.stored.value_or("none").toStdString();
        int told = 0;
        main.setOnResultUnitChanged([&told](ResultUnit) { ++told; });
        // Setting the unit already in use is no change: nobody is told and nothing is written, so
        // "banana" stays stored as it was and a missing key stays missing.
        main.setResultUnit(test.starts);
        EXPECT_EQ(told, 0);
        EXPECT_EQ(ResultUnitDefault::stored(), test.stored ? QVariant(*test.stored) : QVariant());
    }
}

TEST(MainViewController, AChangedUnitIsStoredToldOnceAndCheckedInTheToolbar) {
    ResultUnitDefault none(std::nullopt);
    testing::StudioOnThread service;
    MainWindowController controller(*service.link, std::nullopt);
    MainViewController& main = controller.areas()->main;
    std::vector<ResultUnit> told;
    // Taken before the next statement installs another listener, which passes each change on to
    // this one; otherwise the menu's check mark would not follow.
    const auto toolbar = testing::probe(main).resultUnitListener();
    main.setOnResultUnitChanged([&](ResultUnit unit) {
        told.push_back(unit);
        toolbar(unit);
    });
    main.setResultUnit(ResultUnit::clips);
    EXPECT_EQ(ResultUnitDefault::stored(), QVariant("clips"));
    EXPECT_EQ(told, std::vector<ResultUnit>{ResultUnit::clips});
    ASSERT_NE(controller.areasToolbar()->unitMenu, nullptr);
    QStringList checked;
    for (const QAction* item : controller.areasToolbar()->unitMenu->actions())
        if (item->isChecked()) checked << item->text();
    // Comparing the whole list also proves that no other item is left checked.
    EXPECT_EQ(checked, QStringList{"Whole Clips"});
    main.setResultUnit(ResultUnit::moments);
    // Going back to moments is written out too, although a missing key would start the same way.
    EXPECT_EQ(ResultUnitDefault::stored(), QVariant("moments"));
}

TEST(MainViewController, SwitchingCullLibraryCullRunsNoneOfTheFirstShowStepsAgain) {
    ResultUnitDefault none(std::nullopt);
    testing::StudioOnThread service;
    MainWindowController controller(*service.link, std::nullopt);
    MainViewController& main = controller.areas()->main;
    QueryField* field = testing::probe(main).queryField();
    controller.window().show();
    controller.window().activateWindow();
    // A widget has keyboard focus only in an active window, so the focus check has to wait for
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&controller.window(), testing::patienceMs));
    QApplication::processEvents();
    EXPECT_TRUE(field->hasFocus()) << "the query field takes the keyboard at the first show";
    StudioFanout& fanout = service.link->fanout();
    // Counts the live listeners of five topics and of the notes; a second registration would turn
    // one of the ones into a two.
    const auto registered = [&fanout] {
        return std::vector<std::size_t>{
            StudioFanout::liveListeners(fanout.index).size(),     StudioFanout::liveListeners(fanout.project).size(),
            StudioFanout::liveListeners(fanout.telemetry).size(), StudioFanout::liveListeners(fanout.stacks).size(),
            StudioFanout::liveListeners(fanout.saved).size(),     fanout.liveNoteListeners().size()};
    };
    EXPECT_EQ(registered(), std::vector<std::size_t>(6, 1));

    // Takes the keyboard away from the query field first, so that finding it focused at the end
    // could only mean the return to cull had focused it again.
    main.setFocus(Qt::OtherFocusReason);
    controller.areas()->setArea(Area::library);
    QApplication::processEvents();
    controller.areas()->setArea(Area::cull);
    QApplication::processEvents();
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(registered(), std::vector<std::size_t>(6, 1));
}

TEST(MainViewController, AClosedWindowsListenersDropOutOfTheFanout) {
    ResultUnitDefault none(std::nullopt);
    testing::StudioOnThread service;
    // Held by pointer so that it can be destroyed while the second view lives on.
    auto first = std::make_unique<MainViewController>(*service.link);
    MainViewController second(*service.link);
    first->show();
    second.show();
    QApplication::processEvents();
    StudioFanout& fanout = service.link->fanout();
    EXPECT_EQ(StudioFanout::liveListeners(fanout.index).size(), 2U);
    first.reset();
    // No events are processed in between, so the listener has to be gone as soon as its view is.
    EXPECT_EQ(StudioFanout::liveListeners(fanout.index).size(), 1U);
}

TEST(MainViewController, FilesDroppedOnTheWorkAreaReachItsDropHandlerInOrder) {
    ResultUnitDefault none(std::nullopt);
    testing::StudioOnThread service;
    MainViewController main(*service.link);
    main.resize(1440, 860);
    main.show();
    QList<QUrl> dropped;
    main.onDrop = [&dropped](const QList<QUrl>& urls) { dropped = urls; };
    QMimeData data;
    const QList<QUrl> files{QUrl::fromLocalFile("/footage/A001.mov"), QUrl::fromLocalFile("/footage/A002.mov")};
    data.setUrls(files);
    // The events are sent straight to the view, without a real drag. They keep just a pointer to
    // the mime data, which therefore has to outlive both.
    QDragEnterEvent enter(QPoint(700, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &enter);
    EXPECT_TRUE(main.dropping);
    QDropEvent drop(QPointF(700, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &drop);
    EXPECT_FALSE(main.dropping);
    // List equality covers the order as well as the files.
    EXPECT_EQ(dropped, files);
}

} // namespace
} // namespace tarnix
