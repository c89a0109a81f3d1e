#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <atomic>
#include <memory>

#include "app/drawer/drawer_controller.h"
#include "app/kit/chip.h"
#include "app/kit/status_line.h"
#include "app/main_window/main_view_controller.h"
#include "app/people/people_host.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_flow.h"
#include "app/viewer/inline_editor.h"
#include "app/viewer/notes_bar.h"
#include "app/viewer/notes_fixture.h"
#include "app/viewer/voice_hud.h"
#include "app/viewer/voice_note_flow.h"
#include "core/labels/tag_commands.h"
#include "core/stacks/voice_notes.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::processEventsUntil;

// The work area of a window over the luma studio, its viewer showing
// results put there by hand: the note keys and the voice note key as the
// window hands them to the viewer and its flows.
struct NotesWorkArea : testing::WithDictation, testing::LumaStudio {
    MainViewController main;
    ViewerController& viewer;
    VoiceNoteFlow& voiceNotes;
    // Counts the searches run.
    std::atomic<int> searches = 0;
    struct SearchCounter final : SearchFollower {
        std::atomic<int>& runs;
        explicit SearchCounter(std::atomic<int>& counted) : runs(counted) {}
        void runStarting() override { ++runs; }
    } counter{searches};

    explicit NotesWorkArea(bool dictating = true)
        : WithDictation{std::make_shared<testing::FakeDictation>(), nullptr},
          LumaStudio((testing::useShippedKeymap(), adapters(dictating))), main(*service.link),
          viewer(*testing::probe(main).viewer()), voiceNotes(*testing::probe(main).voiceNotes()) {
        main.resize(1440, 860);
        main.show();
        QApplication::setActiveWindow(&main);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main, testing::patienceMs));
        // The results shown are the test's: an answer of the grid leaves them.
        testing::probe(main).grid()->onSelect = {};
        testing::probe(main).search()->follow(counter);
        processEventsUntil([&] { return voiceNotes.canDictate.has_value(); });
        // A work area outside a main window reads no projects of its own, so
        // no search of its comes unasked; whatever else was on its way ends.
        for (int seen = -1; seen != searches;) {
            seen = searches;
            QTest::qWait(700);
        }
        main.setFocus();
    }
    ~NotesWorkArea() { testing::probe(main).search()->unfollow(counter); }

    bool show(const ShotResult& result) { return testing::showAndSettle(viewer, result); }
    QString status() { return testing::probe(main).drawer()->views.trailingLabel->status(); }

    bool perform(const std::string& action) {
        const KeyChord chord = *KeyChord::parse("k");
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
        return testing::probe(main).keys().performAction(action, chord, event);
    }
    // The voice note key as a person holds it: down, then up later.
    void press(bool repeat = false) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier, "v", repeat);
        QApplication::sendEvent(&main, &down);
    }
    // Answers whether the window took the release.
    bool release() {
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_V, Qt::NoModifier, "v");
        QApplication::sendEvent(&main, &up);
        return up.isAccepted();
    }
    bool listening() {
        return processEventsUntil([&] { return dictation->listening(); });
    }
    bool studioTakesNote() {
        return service.thread.run([&] { return isTakingVoiceNote(*service.studio); });
    }
    void settle() {
        flush(main);
        flush(main);
    }
};

TEST(NoteKeys, TheWorkAreaTakesEachNoteKeyForTheViewer) {
    NotesWorkArea window;
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    EXPECT_TRUE(window.perform("note.type"));
    ASSERT_TRUE(window.viewer.views.notesBar->editor->isVisible());
    QTest::keyClick(window.viewer.views.notesBar->editor, Qt::Key_Escape);

    EXPECT_TRUE(window.perform("clip.tag"));
    EXPECT_TRUE(window.viewer.views.tagEditor->isVisible());
    QTest::keyClick(window.viewer.views.tagEditor, Qt::Key_Escape);

    EXPECT_TRUE(window.perform("note.edit"));
    EXPECT_EQ(window.status(), "no note on this shot (N to write one)");
}

TEST(NoteKeys, TheVoiceKeyOfAStudioWithoutDictationSaysSo) {
    NotesWorkArea window(false);
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    EXPECT_TRUE(window.perform("note.voice"));
    EXPECT_EQ(window.status(), "dictation isn't available on this computer");
    EXPECT_FALSE(window.voiceNotes.voiceHUD->isVisible());
}

TEST(VoiceNoteKey, HeldOverTheWorkAreaItShowsTheOverlayOverTheViewerAndRepeatsStartNothingMore) {
    NotesWorkArea window;
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    VoiceHUD& hud = *window.voiceNotes.voiceHUD;
    window.press();
    ASSERT_TRUE(hud.isVisible());
    const QRect over = hud.geometry();
    EXPECT_GE(over.width(), 260);
    EXPECT_GE(over.height(), 96);
    EXPECT_LE(over.bottom() + 1, window.main.height() - 28);

    // Repeats of the held key start nothing more.
    window.press(true);
    ASSERT_TRUE(window.listening());
    window.dictation->say("the light is perfect here", true, 1);
    EXPECT_TRUE(window.release());
    ASSERT_TRUE(processEventsUntil([&] { return window.status() == "noted: the light is perfect here"; }));
    EXPECT_FALSE(window.dictation->overlapped());

    // The back key drops a note being dictated.
    window.press();
    ASSERT_TRUE(window.listening());
    EXPECT_TRUE(window.perform("general.back"));
    EXPECT_EQ(window.status(), "note discarded");
    EXPECT_FALSE(window.release()) << "the key-up finds nothing to keep";
}

TEST(VoiceNoteKey, AQuickTapStopsTheDictationItStarted) {
    NotesWorkArea window;
    VoiceHUD& hud = *window.voiceNotes.voiceHUD;
    ASSERT_TRUE(window.show(window.result(1, 1.2)));
    // Down and up in one turn of the event loop.
    QTest::keyClick(&window.main, Qt::Key_V);
    ASSERT_TRUE(processEventsUntil([&] { return hud.transcript->text() == "nothing heard"; }));
    window.settle();
    EXPECT_FALSE(window.studioTakesNote());
    EXPECT_FALSE(window.dictation->listening());
    EXPECT_FALSE(window.voiceNotes.voiceShot);
    EXPECT_TRUE(testing::probe(window.main).keys().heldKeys().empty());

    // The next hold works as ever.
    window.press();
    EXPECT_TRUE(window.listening());
    window.release();
    EXPECT_TRUE(processEventsUntil([&] { return !window.dictation->listening(); }));
}

TEST(ViewerTags, ARuleChangeReloadsTheShownClipsTags) {
    NotesWorkArea window;
    const testing::LumaStudio::Long other = window.addLongClip();
    window.service.thread.run([&] { addTags(*window.service.studio, {"grey"}, {other.clip.id}); });
    const auto shownTags = [&] {
        QStringList names;
        for (const Chip* chip : testing::NotesBench::chipsIn(*window.viewer.views.tagChips))
            names << chip->accessibleName();
        return names;
    };
    window.viewer.showResult(ShotResult(other.shots[0], other.clip, 1, 5, std::nullopt, {}, {}, false, {}));
    EXPECT_TRUE(processEventsUntil([&] { return shownTags() == QStringList{"grey"}; }));

    window.service.thread.run([&] { addTags(*window.service.studio, {"rule"}, {other.clip.id}); });
    ASSERT_TRUE(testing::probe(window.main).peopleHost());
    testing::probe(window.main).peopleHost()->tagsChanged();
    EXPECT_TRUE(processEventsUntil([&] { return shownTags() == (QStringList{"grey", "rule"}); }));
}

} // namespace
} // namespace tarnix
