/*
 * Pictures the viewer's notes, tags, labels and voice overlay inside a whole main window, with
 * dictation coming from a fake that the test speaks for. The fixture opens the window and waits
 * until dictation and projects have answered, so that a key press finds them ready. Each test then
 * puts a shot on screen and drives the work area with key events, and checks the areas of the
 * saved screen for colour.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QTest>
#include <QToolTip>

#include "../viewer/notes_fixture.h"
#include "app/areas_view_controller.h"
#include "app/kit/chip.h"
#include "app/kit/hairline_split_view.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window_controller.h"
#include "app/search/results_grid_controller.h"
#include "app/viewer/viewer_controls.h"
#include "core/labels/label_scores.h"
#include "core/labels/tag_commands.h"
#include "look.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::processEventsUntil;
using testing::saveScreen;

// The cull area of a main window over the luma studio, 1440 by 860, its
// studio dictating from the fake.
struct NotesArea : testing::WithDictation, testing::LumaStudio {
    // Members are initialised in this order: the two references below point into the window the
    // controller owns, so it has to come first.
    MainWindowController controller;
    MainViewController& main;
    ViewerController& viewer;

    // The comma puts the shipped keymap in place before the adapters, the studio and the window
    // are made. The tests press N and V and count on that keymap's meaning for them.
    NotesArea()
        : LumaStudio((testing::useShippedKeymap(), adapters(true))), controller(*service.link, std::nullopt),
          main(controller.areas()->main), viewer(*testing::probe(main).viewer()) {
        testing::showWindow(controller.window(), QRect(20, 20, 1440, 900));
        // The grid's own selection no longer reaches the viewer, so a search that answers late
        // cannot replace the shot a test has shown.
        testing::probe(main).grid()->onSelect = {};
        // Waits for an answer of either kind: a value of false ends the wait too.
        processEventsUntil([&] { return testing::probe(main).voiceNotes()->canDictate.has_value(); });
        processEventsUntil([&] { return testing::probe(main).projects().loaded; });
        // The keys go to the work area, not into the query field.
        main.setFocus();
    }
};

TEST(Look, TheViewersNotesTagsAndLabels) {
    NotesArea area;
    // Written before the shot is shown, so the viewer loads them with it. Three tags and two notes
    // are the counts awaited below; the second note, 1.6 to 2.2, lies inside the first, 1 to 3.
    area.service.thread.run([&] {
        addTags(*area.service.studio, {"sunset", "beach", "keeper"}, {area.clip.id});
        addAnnotation(*area.service.studio, area.shots[1].id, {1, 3}, "lovely light on the wall");
        addAnnotation(*area.service.studio, area.shots[1].id, {1.6, 2.2}, "boom in frame");
    });
    // Room for the title, the tags and the labels side by side: a narrower
    // viewer drops the chips before it cuts the title.
    QSplitter& split = *testing::probe(area.main).split();
    // The three widths add up to the splitter's own. In one 1440 wide with a handle of 1, the
    // viewer would get 1019.
    split.setSizes({420, split.width() - 420 - split.handleWidth()});
    ShotResult result = area.result(1, 1.2);
    result.labels = {"wide", "day", "walking"};
    ASSERT_TRUE(testing::showAndSettle(area.viewer, result));
    ASSERT_TRUE(processEventsUntil([&] {
        return area.viewer.views.notesBar->chipViews().size() == 2 &&
               testing::NotesBench::chipsIn(*area.viewer.views.tagChips).size() == 3;
    }));
    // Handed straight to the viewer, before the chip's tooltip is read below, so the tooltip can
    // include it.
    area.viewer.labels.applyExplanation(
        {{"framing", {{"wide", "a wide shot", 0.456f, 0.3f}, {"close", "a close-up", 0.2f, 0.4f}}}});
    Chip& label = *testing::NotesBench::chipsIn(*area.viewer.views.labelChips).at(0);
    // Shown by hand at the chip's lower edge, which spares the test a hover and its delay.
    QToolTip::showText(label.mapToGlobal(QPoint(4, label.height())), label.toolTip(), &label);
    EXPECT_TRUE(processEventsUntil([] { return QToolTip::isVisible(); }));

    const QImage chips = saveScreen("viewer-notes-chips");
    EXPECT_GT(colours(chips, onScreen(*area.viewer.views.notesBar)), 3u);
    EXPECT_GT(colours(chips, onScreen(*area.viewer.views.tagChips)), 3u);
    // Taken away so it does not lie over the next picture.
    QToolTip::hideText();

    // sendEvent delivers the key before it returns, so the editor can be checked at once, without
    // a wait.
    QKeyEvent typeKey(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, "n");
    QApplication::sendEvent(&area.main, &typeKey);
    ASSERT_TRUE(area.viewer.views.notesBar->editor->isVisible());
    QTest::keyClicks(area.viewer.views.notesBar->editor, "wide establishing, keep");
    const QImage editor = saveScreen("viewer-notes-editor");
    EXPECT_GT(colours(editor, onScreen(*area.viewer.views.notesBar->editor)), 2u);
}

TEST(Look, TheVoiceOverlayOverTheMainView) {
    NotesArea area;
    ASSERT_TRUE(testing::showAndSettle(area.viewer, area.result(1, 1.2)));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier, "v");
    QApplication::sendEvent(&area.main, &down);
    // The fake is given its words only once the overlay is listening, since V has to start the
    // dictation first.
    ASSERT_TRUE(processEventsUntil([&] { return area.dictation->listening(); }));
    area.dictation->say("the light is perfect here", false, 0.9f);
    area.dictation->say("the light is perfect here, keep the wide", true, 0.8f);
    VoiceHUD& hud = *testing::probe(area.main).voiceNotes()->voiceHUD;
    // Only the second text ends this way; the first stops at "here". The wait therefore cannot be
    // met by the earlier one.
    ASSERT_TRUE(processEventsUntil([&] { return hud.transcript->text().endsWith("keep the wide"); }));
    const QImage screen = saveScreen("viewer-voice-hud");
    EXPECT_GT(colours(screen, onScreen(hud)), 3u);
    EXPECT_GT(colours(screen, onScreen(*hud.meter)), 1u);
    // Letting go of V ends the dictation. It comes after the picture, and the wait below lets
    // listening stop before the window is torn down.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_V, Qt::NoModifier, "v");
    QApplication::sendEvent(&area.main, &up);
    processEventsUntil([&] { return !area.dictation->listening(); });
}

} // namespace
} // namespace tarnix
