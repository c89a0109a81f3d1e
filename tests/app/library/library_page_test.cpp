/*
 * Checks what the library page shows for a studio: its overview, hosted pages, empty states and
 * the speech language control. The fixture puts the page in a shown window over a studio on its
 * own thread, and tests prepare the store there before asking the page to show it. Answers come
 * back through the event loop, so a test waits for a widget to appear or calls settle before it
 * reads the page. The helpers then read labels and controls back as text, so that most
 * expectations compare what a person would see.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/library/speech_pop_button.h"
#include "app/pieces/empty_state_view.h"
#include "app/pieces/speech_language_menu.h"
#include "core/indexing/speech_language_setting.h"
#include "library_page_fixture.h"
#include "store/annotations.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "store/studio_store.h"

namespace tarnix {
namespace {

using testing::textOf;
using testing::viewsIn;

// One line of a box as text, comparable as a whole, so a test can check label and value together.
struct Row {
    QString label;
    QString value;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by the argument's namespace and prints "Speech: Automatic" on a failure
// instead of raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.label.toStdString() << ": " << row.value.toStdString(); }

struct PageTest : testing::LibraryPageTest {
    // Every studio thread's answer so far has reached the page.
    void settle() { service.drain(); }

    // The counts label stands for the whole overview having arrived. Returns false when it does
    // not come in time, so callers wrap this in ASSERT_TRUE before reading rows or counts.
    bool showsOverview() {
        page->showStudio();
        return testing::processEventsUntil([&] { return page->findChild<QLabel*>("studioCounts") != nullptr; });
    }

    // Gives no rows when the title is missing or stands on several boxes, so a doubled overview
    // fails the row checks too. Labels and controls are parallel lists: entry i of one belongs to
    // entry i of the other.
    std::vector<Row> rows(const QString& title) const {
        std::vector<Row> found;
        const std::vector<GroupBox*> box = boxes(title);
        if (box.size() != 1) return found;
        for (std::size_t i = 0; i < box[0]->labels.size(); ++i)
            found.push_back({box[0]->labels[i]->text(), textOf(box[0]->controls[i])});
        return found;
    }

    // Needs the overview on the page, since the label is used without a check for null.
    QString counts() const { return page->findChild<QLabel*>("studioCounts")->text(); }

    // Null when there is none or more than one, which lets a wait hold out until exactly one
    // button is left.
    SpeechPopButton* speechButton() const {
        const std::vector<SpeechPopButton*> buttons = viewsIn<SpeechPopButton>(*page);
        return buttons.size() == 1 ? buttons[0] : nullptr;
    }
};

// One of each thing is stored, so the counts line shows the singular forms, and deleting the note
// later shows "0 notes". Faces start switched off, because their row is in the Size box only while
// they are on.
TEST_F(PageTest, TheOverviewShowsTheStudioItsSizesAndCounts) {
    const AnnotationID note = service.thread.run([&] {
        StudioStore& store = *service.store;
        setFacesEnabled(store, false);
        const ProjectID project = createProject(store, "Harbour", {}, true).id;
        const ClipID clip = addClip(store, project, "/footage/a.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
        const std::vector<Shot> shots =
            replaceShots(store, clip, {{{0, 2.5}, 0, std::vector<float>(StudioStore::vectorValues, 0.5f)}});
        insertStack(store, project, "Selects", std::nullopt);
        // The note hangs on the shot just stored and covers a part of its 2.5 seconds. Its id is
        // carried out of the studio's thread for the deletion further down.
        return insertAnnotation(store, shots[0].id, {0, 1}, "Lovely light").id;
    });
    ASSERT_TRUE(showsOverview());

    EXPECT_EQ(textOf(page->findChild<QLabel*>("studioName")), "Test");
    EXPECT_EQ(textOf(page->findChild<QLabel*>("studioFolder")),
              QString::fromStdString((service.dir / "Test.tarnixstudio").string()));
    QStringList buttons;
    // The speech control is a push button as well, so it is left out here and checked through the
    // Defaults box.
    for (QPushButton* button : page->findChildren<QPushButton*>())
        if (dynamic_cast<SpeechPopButton*>(button) == nullptr) buttons << button->text();
    EXPECT_EQ(buttons, (QStringList{"Show in File Manager", "Back Up Now…", "Move…"}));

    const std::vector<Row> sizes = rows("Size");
    ASSERT_EQ(sizes.size(), 4U);
    EXPECT_EQ(sizes[0].label, "Footage");
    EXPECT_EQ(sizes[1].label, "Index");
    EXPECT_EQ(sizes[2].label, "Previews");
    EXPECT_EQ(sizes[3], (Row{"Last backup", "None"}));
    // The index's size depends on what the store has written, so only its unit is checked.
    EXPECT_TRUE(sizes[1].value.endsWith(" KB") || sizes[1].value.endsWith(" MB")) << sizes[1].value.toStdString();
    EXPECT_EQ(rows("Defaults"), (std::vector<Row>{{"Speech", "Automatic"}}));
    EXPECT_EQ(counts(), "1 project · 1 clip · 1 shot · 1 note · 1 stack");
    // Every box as wide as the column, once the layout has run.
    EXPECT_TRUE(testing::processEventsUntil([&] {
        const std::vector<GroupBox*> boxes = viewsIn<GroupBox>(*page);
        return !boxes.empty() && std::all_of(boxes.begin(), boxes.end(), [&](GroupBox* box) {
            return box->width() == page->stack->geometry().width();
        });
    }));

    service.thread.run([&] {
        setFacesEnabled(*service.store, true);
        deleteAnnotation(*service.store, note);
    });
    // The switch adds a fifth row between Previews and Last backup, so the backup moves from index
    // 3 to 4.
    ASSERT_TRUE(showsOverview());
    const std::vector<Row> withFaces = rows("Size");
    ASSERT_EQ(withFaces.size(), 5U);
    EXPECT_EQ(withFaces[3], (Row{"Faces", "0"}));
    EXPECT_EQ(withFaces[4].label, "Last backup");
    EXPECT_EQ(counts(), "1 project · 1 clip · 1 shot · 0 notes · 1 stack");
}

// Units are decimal and chosen from the exact byte count before rounding. So 999,999,999 is still
// in the MB range and rounds to "1,000 MB", while one byte more gives "1 GB". At most two decimals
// show: 1,234,567,890 becomes "1.23 GB". Zero has a wording of its own.
TEST_F(PageTest, ByteSizesTakeTheUnitOfTheirRange) {
    const struct Case {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},
        {999, "1 KB"},
        {1'500'000, "1.5 MB"},
        {999'999'999, "1,000 MB"},
        {1'000'000'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {999'999'999'999, "1,000 GB"},
        {1'000'000'000'000, "1 TB"},
        {12'500'000'000'000, "12.5 TB"},
    };
    for (const Case& c : cases) EXPECT_EQ(byteSizeText(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(countText(1204, "clip"), "1,204 clips");
}

TEST_F(PageTest, ShowingTheStudioTwiceLeavesOneOverview) {
    // Asks without waiting, so that two requests can be under way together.
    page->showStudio();
    ASSERT_TRUE(showsOverview());
    // Lets a late answer to the first request arrive before counting; otherwise a second overview
    // could turn up after the checks had passed.
    settle();
    EXPECT_EQ(boxes("Size").size(), 1U);
    EXPECT_EQ(page->findChildren<QLabel*>("studioCounts").size(), 1);
    EXPECT_EQ(page->speechMenus.size(), 1U);
}

TEST_F(PageTest, AHostedPageStandsAloneUntilTheNextContent) {
    auto hostedPage = std::make_unique<QWidget>();
    page->showStudio();
    // Hosts while the overview is still being fetched. The late answer must be dropped, or its
    // boxes would appear beside the hosted page.
    page->host(*hostedPage);
    settle();
    EXPECT_TRUE(boxes("Size").empty());
    EXPECT_TRUE(page->scroll->isHidden());
    EXPECT_TRUE(hostedPage->isVisible());
    EXPECT_EQ(page->hosted, hostedPage.get());

    ASSERT_TRUE(showsOverview());
    EXPECT_FALSE(page->scroll->isHidden());
    EXPECT_FALSE(hostedPage->isVisible());
    // The page lets go of the widget when it shows something else. The test's unique_ptr owns it
    // throughout, so no parent may be left to delete it as well.
    EXPECT_EQ(hostedPage->parent(), nullptr);
    EXPECT_EQ(page->hosted, nullptr);
}

// Every projects change shows the chosen page again: a page already hosted
// stays as it is, with what is typed into it and the keyboard.
TEST_F(PageTest, HostingThePageShownAgainKeepsItsKeyboard) {
    auto hostedPage = std::make_unique<QWidget>();
    auto* field = new QLineEdit(hostedPage.get());
    page->host(*hostedPage);
    QWidget& window = *page->window();
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    // Keyboard focus counts only in an active window, so the test must have that before it types.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testing::patienceMs));
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), "kind:vid");
    // Hiding or reparenting the widget here would take the focus away, and the "eo" typed below
    // would not reach the field to complete "kind:video".
    page->host(*hostedPage);
    QApplication::processEvents();
    EXPECT_EQ(page->hosted, hostedPage.get());
    EXPECT_TRUE(hostedPage->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(QApplication::focusWidget(), "eo");
    EXPECT_EQ(field->text(), "kind:video");
}

TEST_F(PageTest, TheEmptyStatesFillTheColumn) {
    for (bool firstRun : {true, false}) {
        // Set to some project first, so that finding it empty afterwards proves the empty state
        // cleared it.
        page->shownProject = ProjectID{3};
        if (firstRun)
            page->showNoProjects();
        else
            page->showNoMatch();
        QApplication::processEvents();
        const std::vector<EmptyStateView*> states = viewsIn<EmptyStateView>(*page);
        // In the second round this also shows that the first round's state was replaced, not added
        // to.
        ASSERT_EQ(states.size(), 1U);
        EXPECT_EQ(states[0]->height(), 352);
        EXPECT_EQ(states[0]->width(), page->stack->geometry().width());
        EXPECT_EQ(page->shownProject, std::nullopt);
        if (!firstRun) {
            EXPECT_EQ(states[0]->title->text(), "No projects match");
        }
    }
}

// When the setting's first value is empty, a project's control reads "Studio Default" with the
// language of the second value in brackets, while the studio's control names that language alone.
// No setting at all reads as Automatic. A tag without a known name is shown as it is.
TEST_F(PageTest, TheSpeechControlNamesTheLanguageInForce) {
    const std::optional<SpeechLanguageSetting> none;
    const struct Case {
        bool project;
        std::optional<SpeechLanguageSetting> setting;
        const char* title;
    } cases[] = {
        {true, SpeechLanguageSetting{"auto", "auto", {}}, "Automatic"},
        {true, SpeechLanguageSetting{std::nullopt, "fr-FR", {}}, "Studio Default (French (France))"},
        {true, none, "Studio Default (Automatic)"},
        {false, none, "Automatic"},
        {false, SpeechLanguageSetting{std::nullopt, "auto", {}}, "Automatic"},
        {false, SpeechLanguageSetting{"de_DE", "de_DE", {}}, "German (Germany)"},
        {true, SpeechLanguageSetting{"qqq-x-tarnix", "qqq-x-tarnix", {}}, "qqq-x-tarnix"},
    };
    for (const Case& c : cases) EXPECT_EQ(speechTitle(c.project, c.setting), c.title) << c.title;
}

TEST_F(PageTest, AProjectFollowingTheStudioNamesTheStudiosLanguage) {
    const ProjectID project = service.thread.run([&] {
        setSpeechLanguage(*service.store, "fr-FR");
        return createProject(*service.store, "Harbour", {}, true).id;
    });
    const SpeechLanguageSetting setting = service.thread.run([&] { return speechLanguage(*service.studio, project); });
    SpeechPopButton* button = page->speechControl(project, setting);
    // Nothing here puts the button into a layout, so the test takes it over and deletes it.
    std::unique_ptr<SpeechPopButton> owned(button);
    EXPECT_EQ(button->text(), "Studio Default (French (France))");
    EXPECT_EQ(button->accessibleName(), "Speech language: Studio Default (French (France))");
    EXPECT_EQ(page->speechMenus.size(), 1U);
    // Button and page refer to the same menu object, so the page's list must hold the menu the
    // button uses.
    EXPECT_EQ(button->languages, page->speechMenus[0]);
}

TEST_F(PageTest, ChoosingALanguageReloadsTheOverview) {
    service.thread.run([&] { setSpeechLanguage(*service.store, "fr-FR"); });
    ASSERT_TRUE(showsOverview());
    // A QPointer turns null when its button is deleted, which is how the wait further down knows
    // that the old overview is gone.
    QPointer<SpeechPopButton> before = speechButton();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->text(), "French (France)");
    EXPECT_EQ(before->accessibleName(), "Speech language: French (France)");

    // Popped once the page has its place, just below the button, moved in
    // only where the screen ends.
    for (int round = 0; round < 3; ++round) {
        // One pass may set off further layout requests in nested widgets, so a few rounds run
        // before positions are compared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
    // The expected top of the menu, 4 pixels under the button, in screen coordinates because the
    // menu is a window of its own.
    const auto below = [&] { return before->mapToGlobal(QPoint(0, before->height() + 4)).y(); };
    before->pop();
    // The menu can be there before its entries are, so both are awaited.
    ASSERT_TRUE(testing::processEventsUntil([&] { return before->shown && !before->shown->actions().isEmpty(); }));
    EXPECT_EQ(before->shown->title(), "Speech Language");
    EXPECT_EQ(before->shown->pos().y(), below());
    before->shown->close();

    before->languages->choose(std::string("auto"));
    // Both conditions are needed: the old button must be deleted and a single new one in place, or
    // the text could be read from the overview on its way out.
    ASSERT_TRUE(testing::processEventsUntil([&] { return before.isNull() && speechButton() != nullptr; }));
    EXPECT_EQ(speechButton()->text(), "Automatic");
    EXPECT_EQ(boxes("Size").size(), 1U);
}

} // namespace
} // namespace tarnix
