/*
 * Exercises the small controls shared by the app's windows: the alert box, chips, the primary
 * button and the sheet background. Input is sent as Qt events straight to the widgets, and
 * callbacks such as onTap add to local counters. Colours are read from shownFill, and
 * accessibility goes through Qt's accessible interfaces as a screen reader would use them.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "app/keys/sheet_background.h"
#include "app/keys/sheet_keys.h"
#include "app/kit/alert.h"
#include "app/kit/chip.h"
#include "app/kit/primary_button.h"
#include "app/kit/theme.h"
#include "support/patience.h"

namespace tarnix {
namespace {

// Sends the enter or leave event directly, so the hover state doesn't depend on where the real
// pointer is.
void hover(QWidget& widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

// A press inside, then the release where given, as the user's mouse does.
void click(QWidget& widget, QPoint release) {
    // The widget pressed also gets the release, even when the point lies outside it, as Qt's mouse
    // grab would have it.
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, release);
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

// A short question over a long explanation: the explanation keeps a
// readable width instead of a narrow column of many lines.
TEST(SharedControls, AnAlertsExplanationIsNotSqueezedByAShortQuestion) {
    Alert question{"Delete \u201CWedding\u201D?",
                   "Its index, stacks, and selects go with it. The media files on disk are untouched. This can't "
                   "be undone.",
                   {"Delete", "Cancel"}};
    const std::unique_ptr<QMessageBox> box = alertBox(question);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get(), testing::patienceMs));
    // This is the object name Qt itself gives the label that holds a message box's informative
    // text.
    auto* explanation = box->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(explanation, nullptr);
    // The label's height divided by the line spacing gives the number of wrapped lines.
    const int lines = explanation->height() / explanation->fontMetrics().lineSpacing();
    EXPECT_LE(lines, 3) << explanation->width() << " wide";
    EXPECT_GE(explanation->width(), 300);
}

TEST(SharedControls, AChipTapsOnlyWhenReleasedInside) {
    QWidget page;
    Chip chip("Wide");
    // The chip lives on the stack and is declared after its parent. It is therefore destroyed
    // first and leaves the page's children, which the page would otherwise delete itself.
    chip.setParent(&page);
    page.show();
    int taps = 0;
    chip.onTap = [&] { ++taps; };
    const QColor base = Theme::raised().resolve();

    // Released 30 pixels past the right edge, the press is dropped: no tap, and the fill returns
    // to its base.
    click(chip, QPoint(chip.width() + 30, 4));
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(chip.pressed);
    EXPECT_EQ(chip.shownFill(), base);

    QTest::mousePress(&chip, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(chip.pressed);
    // While pressed, each channel of the fill is at three quarters of its base value.
    EXPECT_EQ(chip.shownFill(), QColor::fromRgbF(base.redF() * 0.75f, base.greenF() * 0.75f, base.blueF() * 0.75f));
    QTest::mouseRelease(&chip, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(chip.height(), 22);
}

TEST(SharedControls, APlainChipKeepsItsClearFillYetTaps) {
    // The last argument makes the chip plain. Its fill then stays fully transparent, both under
    // the pointer and after a click.
    Chip chip("Clear", std::nullopt, false, Theme::accent(), true);
    int taps = 0;
    chip.onTap = [&] { ++taps; };
    hover(chip, true);
    EXPECT_EQ(chip.shownFill().alpha(), 0);
    click(chip, QPoint(4, 4));
    EXPECT_EQ(chip.shownFill().alpha(), 0);
    EXPECT_EQ(taps, 1);
}

TEST(SharedControls, AnAccentedChipTakesItsTint) {
    Chip chip("Blue", std::nullopt, true, Theme::blue());
    const QColor blue = Theme::blue().resolve();
    // The label isn't shown here, so it is polished by hand to settle its style before its palette
    // and font are read.
    chip.text->ensurePolished();
    EXPECT_EQ(chip.text->palette().color(QPalette::WindowText).rgb(), blue.rgb());
    EXPECT_EQ(chip.text->font().weight(), Theme::emphasisFont().weight());
    // The tint serves as text colour at full strength and as fill at 18 %, rising to 28 % under
    // the pointer.
    EXPECT_EQ(chip.shownFill(), withAlpha(blue, 0.18));
    hover(chip, true);
    EXPECT_EQ(chip.shownFill(), withAlpha(blue, 0.28));
    hover(chip, false);
    EXPECT_EQ(chip.shownFill(), withAlpha(blue, 0.18));
    // An ordinary chip goes to the hover grey.
    Chip plainer("Grey");
    hover(plainer, true);
    EXPECT_EQ(plainer.shownFill(), Theme::chipHover().resolve());
}

TEST(SharedControls, AnAccessiblePressRunsTheTapWhenThereIsOne) {
    Chip chip("Tag");
    PrimaryButton button("Go");
    // In this loop neither control has an onTap yet, so the press has to cope with an unset
    // callback.
    for (QWidget* control : {static_cast<QWidget*>(&chip), static_cast<QWidget*>(&button)}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Button);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Nothing to run: nothing happens.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&chip)->text(QAccessible::Name), "Tag");
    int taps = 0;
    chip.onTap = [&] { ++taps; };
    // The button adds 10 and the chip 1, so a total of 11 shows that each ran exactly once and
    // neither ran the other's.
    button.onTap = [&] { taps += 10; };
    QAccessible::queryAccessibleInterface(&chip)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QAccessible::queryAccessibleInterface(&button)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 11);
}

TEST(SharedControls, APrimaryButtonIsItsLabelAnd32Wide30High) {
    QWidget page;
    auto* row = new QHBoxLayout(&page);
    auto* button = new PrimaryButton("Make Stacks");
    row->addWidget(button);
    // The stretch takes up the rest of the 600 pixels, so the button keeps the size it asks for.
    row->addStretch(1);
    page.resize(600, 80);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, testing::patienceMs));
    const int label = button->text->sizeHint().width();
    EXPECT_GT(label, 40);
    // The 32 is what the button adds to its label's width, and the height is 30 whatever the
    // label.
    EXPECT_EQ(button->size(), QSize(label + 32, 30));
    EXPECT_EQ(button->accessibleName(), "Make Stacks");

    int taps = 0;
    button->onTap = [&] { ++taps; };
    // As with the chip, a release outside the button cancels the tap.
    click(*button, QPoint(button->width() + 5, 5));
    EXPECT_EQ(taps, 0);
    click(*button, QPoint(5, 5));
    EXPECT_EQ(taps, 1);
}

// A sheet's controller that holds the search key while told to.
struct HoldingSheet final : QWidget, HoldsSearchKey {
    bool held = true;
    bool holdsSearchKey() const override { return held; }
};

// The search chord (Ctrl+F in the shipped keymap) pressed inside a sheet
// closes it, unless the sheet's controller holds the search key.
TEST(SharedControls, TheSheetBackgroundTakesTheSearchChordUnlessItIsHeld) {
    HoldingSheet sheet;
    auto* background = new SheetBackground(&sheet);
    // The chord goes to a child of the background, as it would to a focused field. Key events that
    // a widget ignores climb to its parent, which is how the background gets to see it.
    auto* inside = new QWidget(background);
    sheet.show();
    int cancelled = 0;
    // A reference, so changing it below changes what the sheet answers at the next press.
    bool& held = sheet.held;
    background->cancelOperation = [&] { ++cancelled; };
    const auto press = [&] {
        QKeyEvent chord(QEvent::ShortcutOverride, Qt::Key_F, Qt::ControlModifier, "f");
        // A new key event starts out accepted. Ignoring it first lets it climb past widgets that
        // don't want it, and makes isAccepted true only if one of them took it.
        chord.ignore();
        QApplication::sendEvent(inside, &chord);
        return chord.isAccepted();
    };
    // While held, the chord is left unaccepted as well as not cancelling, so it remains free for
    // other handlers.
    EXPECT_FALSE(press());
    EXPECT_EQ(cancelled, 0);
    held = false;
    EXPECT_TRUE(press());
    EXPECT_EQ(cancelled, 1);
}

} // namespace
} // namespace tarnix
