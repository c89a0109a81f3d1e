#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>

#include "app/kit/when_edited.h"
#include "support/patience.h"

namespace tarnix {
namespace {

// Two fields under a menu bar with an Edit menu, the first one's ends
// counted.
struct FieldsWindow {
    QMainWindow window;
    QLineEdit* field = new QLineEdit;
    QLineEdit* other = new QLineEdit;
    QMenu* edit = window.menuBar()->addMenu("Edit");
    int ends = 0;

    FieldsWindow() {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->addWidget(field);
        layout->addWidget(other);
        window.setCentralWidget(column);
        edit->addAction("Undo");
        whenEdited(*field, [this] { ++ends; });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, testing::patienceMs));
    }

    // Typed into, then the Edit menu opened by a click on its title and
    // closed with Escape, the bar let go of with Escape too: the keyboard is
    // back in the field.
    void typeThenOpenTheMenu(const char* text) {
        field->setFocus(Qt::MouseFocusReason);
        for (const char* letter = text; *letter != '\0'; ++letter) QTest::keyClick(window.windowHandle(), *letter);
        QMenuBar& bar = *window.menuBar();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          bar.mapTo(&window, bar.actionGeometry(edit->menuAction()).center()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == edit; }, testing::patienceMs));
        QTest::keyClick(edit->windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !edit->isVisible(); }, testing::patienceMs));
        if (QApplication::focusWidget() == &bar) QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    }
};

// A menu opened over the field ends no editing; the end it put off comes
// once, when the editing really ends, and not at all from a field whose
// signals its owner blocked.
TEST(WhenEdited, AMenuOverTheFieldPutsItsEndOffUntilTheEditingEnds) {
    FieldsWindow shown;
    struct Case {
        const char* how;
        std::function<void()> end;
        int ends;
    };
    const Case cases[] = {
        {"the keyboard going to the other field", [&] { shown.other->setFocus(Qt::MouseFocusReason); }, 1},
        {"Return", [&] { QTest::keyClick(shown.window.windowHandle(), Qt::Key_Return); }, 1},
        {"leaving with the field's signals blocked",
         [&] {
             const QSignalBlocker quiet(shown.field);
             shown.other->setFocus(Qt::MouseFocusReason);
         },
         0},
    };
    for (const Case& at : cases) {
        shown.ends = 0;
        shown.typeThenOpenTheMenu("Morning");
        EXPECT_EQ(shown.ends, 0) << at.how;
        EXPECT_EQ(QApplication::focusWidget(), shown.field) << at.how;
        at.end();
        EXPECT_EQ(shown.ends, at.ends) << at.how;
        // Coming back and leaving again, with nothing typed, ends nothing.
        shown.field->setFocus(Qt::MouseFocusReason);
        shown.other->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(shown.ends, at.ends) << at.how;
    }
}

} // namespace
} // namespace tarnix
