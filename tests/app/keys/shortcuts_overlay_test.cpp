/*
 * Checks the map of shortcuts in two layers: the groups of rows computed from the keymap in force,
 * and the widget that lays them out. The layout tests put the overlay over a plain window of a
 * chosen size and measure labels and panel, from a small window that elides and scrolls to a large
 * one where all fits. Reloading rebuilds the rows, so labels of an earlier load can still be
 * around and only visible ones are measured. The last test compares a click on the window's map
 * with one on an overlay standing alone.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "app/keys/shortcuts_overlay.h"
#include "app/kit/elided_label.h"
#include "app/kit/typed_children.h"
#include "keys_fixture.h"

namespace tarnix {
namespace {

// Returns a reference into the caller's vector, so it is valid only until that vector is assigned
// again or destroyed. A missing title throws, which gtest reports as a failure of the test.
const ShortcutsOverlay::Group& group(const std::vector<ShortcutsOverlay::Group>& groups, const QString& title) {
    for (const ShortcutsOverlay::Group& each : groups)
        if (each.title == title) return each;
    throw std::runtime_error("no group " + title.toStdString());
}

bool has(const ShortcutsOverlay::Group& group, const QString& what) {
    return std::any_of(group.entries.begin(), group.entries.end(),
                       [&](const ShortcutsOverlay::Entry& entry) { return entry.what == what; });
}

// The map shown over a window of the given size.
struct ShownOverlay {
    // The window must be declared before the overlay. Members are destroyed in reverse order, so
    // the overlay leaves its parent first; the other way round the window would delete a child
    // that was never allocated with new.
    QWidget window;
    ShortcutsOverlay overlay;

    ShownOverlay(int width, int height) {
        window.resize(width, height);
        overlay.setParent(&window);
        // No layout manages the overlay, so it is given the window's area by hand, and again after
        // each resize.
        overlay.setGeometry(window.rect());
        window.show();
        overlay.reload();
        overlay.show();
        QApplication::processEvents();
    }
};

TEST(ShortcutsOverlay, ShowsTheBoundActionsAndTheFixedRows) {
    testing::TarnixKeymap keymap;
    std::vector<ShortcutsOverlay::Group> groups = ShortcutsOverlay::groups();
    QStringList titles;
    for (const auto& each : groups) titles << each.title;
    EXPECT_EQ(titles, QStringList({"Find", "Watch", "Mark", "Keep", "Arrange", "Window"}));
    EXPECT_TRUE(has(group(groups, "Watch"), "10 frames back"));
    EXPECT_TRUE(has(group(groups, "Watch"), "10 frames forward"));
    EXPECT_TRUE(has(group(groups, "Arrange"), "Trim in several frames earlier"));
    // A copy, because groups is assigned anew further down.
    const ShortcutsOverlay::Entry search = group(groups, "Find").entries.front();
    EXPECT_EQ(search.keys, "Ctrl+F  /");
    EXPECT_EQ(search.what, "Search field");
    EXPECT_TRUE(has(group(groups, "Keep"), "Go to stack 1-9"));

    for (const KeyAction& action : KeyAction::all())
        if (action.group == "Mark") keymap.bind(action.id, {});
    // An empty list of keys unbinds the action.
    keymap.bind("search.focus", {});
    // The groups are a snapshot by value, so they must be asked for again to see the new bindings.
    groups = ShortcutsOverlay::groups();
    // A group whose actions are all unbound stays in the list with no entries; were it dropped,
    // the lookup would throw.
    EXPECT_TRUE(group(groups, "Mark").entries.empty());
    EXPECT_FALSE(has(group(groups, "Find"), "Search field"));
    // The query field's and the lanes' own keys stay.
    const auto& find = group(groups, "Find").entries;
    EXPECT_EQ(find[find.size() - 2], (ShortcutsOverlay::Entry{"Return", "Run the search"}));
    EXPECT_EQ(find.back(), (ShortcutsOverlay::Entry{"Esc  Down", "Leave the field for the results"}));
    EXPECT_EQ(group(groups, "Arrange").entries.back().keys, "drag");
}

TEST(ShortcutsOverlay, NamesThePresetAndHowToClose) {
    testing::TarnixKeymap keymap;
    ShortcutsOverlay overlay;
    EXPECT_EQ(overlay.presetName().text(), "Tarnix");
    EXPECT_EQ(overlay.hint().text(), "Ctrl+/ or Esc to close");
    keymap.bind("shortcuts.show", {});
    overlay.reload();
    EXPECT_EQ(overlay.hint().text(), "Esc or Esc to close");
}

TEST(ShortcutsOverlay, ASmallWindowScrollsTheMapFromTheTop) {
    testing::TarnixKeymap keymap;
    ShownOverlay shown(560, 320);
    QWidget& window = shown.window;
    ShortcutsOverlay& overlay = shown.overlay;
    const QRect panel = overlay.panel().geometry();
    EXPECT_EQ(panel.left(), 40);
    EXPECT_EQ(panel.top(), 30);
    // QRect's right and bottom are the last pixels inside, hence the 1 taken off. With margins of
    // 40 and 30, the panel in a 560 by 320 window covers x 40 to 519 and y 30 to 289.
    EXPECT_EQ(panel.right(), 560 - 40 - 1);
    EXPECT_EQ(panel.bottom(), 320 - 30 - 1);
    // Descriptions too long for a narrow column end in an ellipsis, whole in
    // their tool tips; none is cut off mid-letter.
    const auto descriptions = [&] {
        QList<ElidedLabel*> shown = childrenOfType<ElidedLabel>(overlay);
        shown.removeIf([](const ElidedLabel* what) { return !what->isVisible(); });
        return shown;
    };
    const auto cut = [&] {
        const QList<ElidedLabel*> shown = descriptions();
        // A label counts as cut only if it is shortened, ends in the ellipsis and has the full
        // text as its tool tip. One shortened in another way is not counted.
        return std::count_if(shown.begin(), shown.end(), [](const ElidedLabel* what) {
            return what->text() != what->fullText() && what->text().endsWith(QChar(0x2026)) &&
                   what->toolTip() == what->fullText();
        });
    };
    EXPECT_GT(cut(), 0);
    for (const ElidedLabel* what : descriptions())
        EXPECT_LE(what->fontMetrics().horizontalAdvance(what->text()), what->contentsRect().width())
            << what->fullText().toStdString();
    QScrollBar& bar = *overlay.scroll().verticalScrollBar();
    // There has to be something to scroll, or the value of 0 checked below would prove nothing.
    ASSERT_GT(bar.maximum(), 0);
    bar.setValue(bar.maximum());
    // Scrolled to the end first, so the return to 0 is the work of the reload.
    overlay.reload();
    QApplication::processEvents();
    EXPECT_EQ(bar.value(), 0);

    // Large enough, the panel is its content's size, centred.
    window.resize(3200, 2400);
    overlay.setGeometry(window.rect());
    QApplication::processEvents();
    const QRect roomy = overlay.panel().geometry();
    EXPECT_GT(roomy.left(), 40);
    EXPECT_GT(roomy.top(), 30);
    // The tolerance of 1 allows for whole pixels: a panel 1000 wide, centred in 3200, covers 1100
    // to 2099, and QRect puts its centre at 1599.
    EXPECT_NEAR(roomy.center().x(), 1600, 1);
    EXPECT_NEAR(roomy.center().y(), 1200, 1);
    EXPECT_EQ(cut(), 0);
}

// Rows shorter than their column start at its leading edge, each
// description right after its keys, as a list is read; none floats in the
// middle of its column.
TEST(ShortcutsOverlay, RowsKeepToTheirColumnsLeadingEdge) {
    testing::TarnixKeymap keymap;
    ShownOverlay shown(3200, 2400);
    ShortcutsOverlay& overlay = shown.overlay;
    std::size_t rows = 0;
    for (const ElidedLabel* what : childrenOfType<ElidedLabel>(overlay)) {
        // The columns of the reload before, on their way out.
        if (!what->isVisible()) continue;
        const QWidget& row = *what->parentWidget();
        // The first item of a row's layout is the label with the keys, the description's sibling.
        const QWidget* keys = row.layout()->itemAt(0)->widget();
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(keys->x(), 0) << what->fullText().toStdString();
        // One past the keys' last pixel, then a gap of 10: keys 60 wide end at pixel 59, and the
        // description starts at 70.
        EXPECT_EQ(what->x(), keys->geometry().right() + 1 + 10) << what->fullText().toStdString();
        EXPECT_EQ(what->text(), what->fullText());
        ++rows;
    }
    // Makes sure the loop measured a real number of rows and didn't skip them all as hidden.
    EXPECT_GT(rows, 20U);
}

TEST(ShortcutsOverlay, AClickDismissesTheMap) {
    testing::ShownMainWindow shown;
    MainViewController& main = shown.main();
    testing::probe(main).shortcuts().toggle();
    ASSERT_TRUE(testing::probe(main).shortcuts().overlay.isVisible());
    QTest::mouseClick(&testing::probe(main).shortcuts().overlay, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(testing::probe(main).shortcuts().overlay.isHidden());

    // With no window controller around it, the overlay stays up after a click: it doesn't hide
    // itself, so the hiding above comes from the window's side.
    ShortcutsOverlay alone;
    alone.resize(400, 300);
    alone.show();
    QTest::mouseClick(&alone, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(alone.isVisible());
}

} // namespace
} // namespace tarnix
