/*
 * Checks the panel shown where there are no results or no footage: its texts, button, hint, spoken
 * name, dashed drop outline and callbacks. Each test builds a Panel, puts the view into a state
 * with setState and reads the child widgets. The hints come from the shared keymap, which outlives
 * a test, so Panel unbinds two actions at the start and resets the keymap at the end. Drops are
 * tested by sending Qt's drag events straight to the view.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include "app/keys/keymap_center.h"
#include "app/kit/elided_label.h"
#include "app/kit/primary_button.h"
#include "app/kit/theme.h"
#include "app/pieces/empty_state_view.h"
#include "support/patience.h"
#include "support/scoped_variable.h"

namespace tarnix {
namespace {

// Asks for the name as a screen reader would. Qt keeps the interface in its own cache, so it must
// not be deleted here.
QString accessibleName(QWidget& widget) {
    return QAccessible::queryAccessibleInterface(&widget)->text(QAccessible::Name);
}

// The hints follow the keymap: the panels here start with "media.add" and
// "scope.toggle" unbound, whatever the preset.
struct SharedKeymap {
    // The center is made once, from the presets the application ships.
    SharedKeymap() {
        // The variable has to be set while the center is first made, and may go again when this
        // constructor ends. Later panels find the center already there, so nothing may call
        // KeymapCenter::shared() before the first of these.
        const testing::ScopedVariable resources("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES);
        KeymapCenter::shared();
    }
};

// `keymap` is declared before `view` so that the center exists, with the right resources, by the
// time the view is built.
struct Panel {
    SharedKeymap keymap;
    EmptyStateView view;
    Panel() {
        // Binding an empty list of chords takes away the ones an action has. The empty result
        // means that the keymap raised no objection.
        for (const char* action : {"media.add", "scope.toggle"})
            EXPECT_TRUE(KeymapCenter::shared().bind({}, action).empty());
        view.resize(640, 420);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view, testing::patienceMs));
    }
    // Puts the shared keymap back, since chords bound in one test would otherwise show up in the
    // hints of the next.
    ~Panel() { KeymapCenter::shared().resetAll(); }
};

// One view goes through the states in turn, so a piece left over from the state before is caught:
// FirstRun shows a button and a hint, and NothingIndexed after it must hide both.
TEST(EmptyStateView, EachStateShowsItsPieces) {
    struct Case {
        EmptyStateView::State state;
        QString title;
        QString detail;
        QString action; // empty: hidden
        QString hint; // empty: hidden
        bool glyph;
        // The title and the detail joined by ". ", or the title alone when there is no detail. The
        // button and the hint are not part of it.
        QString spoken;
    };
    const Case cases[] = {
        {EmptyStateView::Message{"No projects match"}, "No projects match", "", "", "", false, "No projects match"},
        {EmptyStateView::NoMatch{}, "No shots match", "Try fewer words, or drop a filter.", "", "", true,
         "No shots match. Try fewer words, or drop a filter."},
        {EmptyStateView::AllRejected{}, "Every result was rejected",
         "Rejected shots leave search results unless a query says rejected:yes.", "", "", true,
         "Every result was rejected. Rejected shots leave search results unless a query says rejected:yes."},
        {EmptyStateView::FirstRun{}, "No footage yet", "Choose a folder of footage to index.", "Choose Folder…",
         "Or drop a folder here", true, "No footage yet. Choose a folder of footage to index."},
        {EmptyStateView::NothingIndexed{}, "Nothing indexed yet", "Shots appear here as they index.", "", "", true,
         "Nothing indexed yet. Shots appear here as they index."},
        // Unbound "scope.toggle": no hint line.
        {EmptyStateView::NoProjectsInSearch{}, "No projects in search", "Check a project to search it.",
         "Choose Projects…", "", true, "No projects in search. Check a project to search it."},
    };
    Panel panel;
    EmptyStateView& view = panel.view;
    for (const Case& c : cases) {
        view.setState(c.state);
        const std::string title = c.title.toStdString();
        EXPECT_EQ(view.title->text(), c.title);
        EXPECT_TRUE(view.title->isVisible()) << title;
        EXPECT_EQ(view.detail->isVisible(), !c.detail.isEmpty()) << title;
        EXPECT_EQ(view.detail->text(), c.detail);
        EXPECT_EQ(view.action->isVisible(), !c.action.isEmpty()) << title;
        // The button's text is checked only when it shows; what a hidden button says is left open.
        if (!c.action.isEmpty()) {
            EXPECT_EQ(view.action->text->text(), c.action);
            EXPECT_EQ(view.action->accessibleName(), c.action);
        }
        EXPECT_EQ(view.hint->isVisible(), !c.hint.isEmpty()) << title;
        EXPECT_EQ(view.hint->text(), c.hint);
        EXPECT_EQ(view.glyph->isVisible(), c.glyph) << title;
        EXPECT_EQ(accessibleName(view), c.spoken);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&view)->role(), QAccessible::Grouping);
        // The column stays centred, 20 above the middle.
        EXPECT_NEAR(view.column->geometry().center().y(), 420 / 2 - 20, 1) << title;
        // The tolerance covers whole-pixel rounding. QRect::center rounds down, so a column 200
        // wide that runs from 220 to 419 has its centre at 319, not at 320.
        EXPECT_NEAR(view.column->geometry().center().x(), 640 / 2, 1) << title;
    }
}

// A narrow panel cuts its one-line title and hint at their tails.
TEST(EmptyStateView, ANarrowPanelCutsItsTitleAndHintAtTheTail) {
    Panel panel;
    // Undoes the unbinding in Panel, so that the hint is measured with whatever chord the preset
    // gives "media.add".
    KeymapCenter::shared().resetAll();
    panel.view.resize(150, 420);
    panel.view.setState(EmptyStateView::FirstRun{});
    QApplication::processEvents();
    for (ElidedLabel* line : {panel.view.title, panel.view.hint}) {
        const QString whole = line->fullText();
        SCOPED_TRACE(whole.toStdString());
        EXPECT_TRUE(line->text().endsWith(QString::fromUtf8("…")));
        // chopped(1) takes off the ellipsis. What is left has to be the start of the full text, so
        // a cut in the middle or at the head fails.
        EXPECT_TRUE(whole.startsWith(line->text().chopped(1)));
        EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width());
    }
    EXPECT_EQ(panel.view.title->fullText(), "No footage yet");
}

// The same action gives different hints as its chord changes. Unbound, the first-run hint is "Or
// drop a folder here"; bound, the chord comes first and the words follow it in lower case. The
// scope hint is the chord alone. Each bind comes before setState, which is when the hint is
// checked.
TEST(EmptyStateView, TheHintsShowTheChordsBoundNow) {
    Panel panel;
    const KeyBinding add = *KeyBinding::parse("ctrl+opt+9");
    ASSERT_TRUE(KeymapCenter::shared().bind({add}, "media.add").empty());
    panel.view.setState(EmptyStateView::FirstRun{});
    EXPECT_EQ(panel.view.hint->text(), add.chord.displayText() + ", or drop a folder here");
    const KeyBinding scope = *KeyBinding::parse("ctrl+opt+8");
    ASSERT_TRUE(KeymapCenter::shared().bind({scope}, "scope.toggle").empty());
    panel.view.setState(EmptyStateView::NoProjectsInSearch{});
    EXPECT_EQ(panel.view.hint->text(), scope.chord.displayText());
    EXPECT_TRUE(panel.view.hint->isVisible());
}

// Both states share one button widget, so the state decides which callback a click runs. Checking
// both counters after each click also shows that the other callback stayed quiet.
TEST(EmptyStateView, TheButtonRunsTheCallbackOfItsState) {
    Panel panel;
    int chose = 0;
    int opened = 0;
    panel.view.onChooseFolder = [&] { ++chose; };
    panel.view.onOpenScope = [&] { ++opened; };
    panel.view.setState(EmptyStateView::FirstRun{});
    QTest::mouseClick(panel.view.action, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(chose, 1);
    EXPECT_EQ(opened, 0);
    panel.view.setState(EmptyStateView::NoProjectsInSearch{});
    QTest::mouseClick(panel.view.action, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(chose, 1);
    EXPECT_EQ(opened, 1);
}

// The pixels painted along the line 12 in from the top, where the dashed
// outline runs.
int outlined(EmptyStateView& view) {
    // grab() paints the widget into an image, so the outline is checked as drawn and not by a
    // flag.
    const QImage picture = view.grab().toImage();
    // The background is sampled nearer the edge than the outline, which lies 12 in, so it is the
    // same with and without a drag.
    const QColor ground = picture.pixelColor(4, 4);
    int painted = 0;
    // 160 pixels from the left part of the top edge, starting at 40 to stay clear of the corner.
    for (int x = 40; x < 200; ++x)
        if (picture.pixelColor(x, 12) != ground) ++painted;
    return painted;
}

// One path without an extension and one .mov, so both kinds of url have to come through. The drag
// events keep a plain pointer to the data, so the caller must hold it until the last event has
// been sent.
std::unique_ptr<QMimeData> twoFolders() {
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile("/footage/Day 1"), QUrl::fromLocalFile("/footage/b.mov")});
    return data;
}

// Takes one drag in and out again, then in and dropped. Entering turns `dropping` and the outline
// on, and both leaving and dropping turn them off.
TEST(EmptyStateView, FilesDroppedFromOutsideReachOnDrop) {
    Panel panel;
    QList<QUrl> dropped;
    int drops = 0;
    panel.view.onDrop = [&](const QList<QUrl>& urls) {
        dropped = urls;
        ++drops;
    };
    EXPECT_EQ(outlined(panel.view), 0);
    const std::unique_ptr<QMimeData> data = twoFolders();
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&panel.view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(panel.view.dropping);
    // Dashes of 12 and gaps of 8 over 160 pixels.
    EXPECT_GT(outlined(panel.view), 60);
    // A dash and a gap take 20 pixels, so 160 pixels hold 8 of each and 8 × 12 = 96 are painted.
    // The bounds leave room for soft dash ends, yet a solid line, at 160, would fail.
    EXPECT_LT(outlined(panel.view), 140);

    QDragLeaveEvent leave;
    QApplication::sendEvent(&panel.view, &leave);
    EXPECT_FALSE(panel.view.dropping);
    EXPECT_EQ(outlined(panel.view), 0);

    // Leaving ended the first drag, so the view has to be entered again before the drop.
    QApplication::sendEvent(&panel.view, &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&panel.view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(panel.view.dropping);
    EXPECT_EQ(drops, 1);
    // The urls arrive in the order they were dragged, the .mov included.
    EXPECT_EQ(dropped, data->urls());

    // Nothing but text: refused.
    QMimeData words;
    words.setText("Day 1");
    QDragEnterEvent wordsEnter(QPoint(50, 50), Qt::CopyAction, &words, Qt::LeftButton, {});
    QApplication::sendEvent(&panel.view, &wordsEnter);
    EXPECT_FALSE(wordsEnter.isAccepted());
    EXPECT_FALSE(panel.view.dropping);
}

} // namespace
} // namespace tarnix
