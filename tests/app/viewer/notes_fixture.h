#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <atomic>
#include <memory>

#include "app/drawer/drawer_controller.h"
#include "app/keys/keymap_center.h"
#include "app/kit/chip.h"
#include "app/kit/status_line.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_flow.h"
#include "app/viewer/inline_editor.h"
#include "app/viewer/note_flow.h"
#include "app/viewer/notes_bar.h"
#include "app/viewer/voice_hud.h"
#include "app/viewer/voice_note_flow.h"
#include "core/stacks/annotation_commands.h"
#include "core/studio/undo_manager.h"
#include "support/fake_dictation.h"
#include "support/scoped_variable.h"
#include "support/work_area_probe.h"
#include "viewer_fixture.h"

namespace tarnix::testing {

// The keymap the application ships, made once for the run.
inline void useShippedKeymap() {
    const ScopedVariable resources("TARNIX_RESOURCES", TARNIX_SOURCE_RESOURCES);
    KeymapCenter::shared();
}

// Made before the studio, which takes it as its dictation.
struct WithDictation {
    std::shared_ptr<FakeDictation> dictation = std::make_shared<FakeDictation>();
    // Taken in place of the fake when given.
    std::shared_ptr<VoiceDictation> real;
    StudioAdapters adapters(bool dictating) const {
        StudioAdapters made = encodingAdapters();
        if (dictating) made.dictation = real ? real : dictation;
        return made;
    }
};

// The work area of a window over the luma studio, its viewer showing
// results put there by hand, counting the searches its flows run again.
struct NotesWindow : WithDictation, LumaStudio {
    MainViewController main;
    ViewerController& viewer;
    // Counts the searches run.
    std::atomic<int> searches = 0;
    struct SearchCounter final : SearchFollower {
        std::atomic<int>& runs;
        explicit SearchCounter(std::atomic<int>& counted) : runs(counted) {}
        void runStarting() override { ++runs; }
    } counter{searches};

    explicit NotesWindow(bool dictating = true) : NotesWindow(dictating, nullptr) {}
    // Dictating with that dictation.
    explicit NotesWindow(std::shared_ptr<VoiceDictation> real) : NotesWindow(true, std::move(real)) {}

    NotesWindow(bool dictating, std::shared_ptr<VoiceDictation> real)
        : WithDictation{std::make_shared<FakeDictation>(), std::move(real)},
          LumaStudio((useShippedKeymap(), adapters(dictating))), main(*service.link),
          viewer(*testing::probe(main).viewer()) {
        main.resize(1440, 860);
        main.show();
        QApplication::setActiveWindow(&main);
        QTest::qWait(50);
        // The results shown are the test's: an answer of the grid leaves them.
        testing::probe(main).grid()->onSelect = {};
        testing::probe(main).search()->follow(counter);
        processEventsUntil([&] { return testing::probe(main).voiceNotes()->canDictate.has_value(); });
        // A work area outside a main window reads no projects of its own, so
        // no search of its comes unasked; whatever else was on its way ends.
        quiet();
        main.setFocus();
    }

    ~NotesWindow() { testing::probe(main).search()->unfollow(counter); }

    bool show(const ShotResult& result) { return showAndSettle(viewer, result); }

    QString status() { return testing::probe(main).drawer()->views.trailingLabel->status(); }

    bool perform(const std::string& action) {
        const KeyChord chord = *KeyChord::parse("k");
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
        return main.keys.performAction(action, chord, event);
    }

    std::vector<Annotation> notesOf(ShotID shot) {
        return service.thread.run([&] { return annotations(*service.studio, shot); });
    }
    Annotation addNote(ShotID shot, TimeRange range, const std::string& text) {
        return service.thread.run([&] { return addAnnotation(*service.studio, shot, range, text); });
    }

    // The chips laid out in a row of chips.
    static std::vector<Chip*> chipsIn(const QWidget& row) {
        std::vector<Chip*> chips;
        for (QWidget* child : row.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (auto* chip = dynamic_cast<Chip*>(child)) chips.push_back(chip);
        return chips;
    }

    QStringList noteChips() const {
        QStringList texts;
        for (const Chip* chip : viewer.views.notesBar->chipViews()) texts << chip->accessibleName();
        return texts;
    }
    // Waits until the studio has answered everything asked so far and the
    // answers that follow from them (a reload after a command).
    void settle() {
        flush(main);
        flush(main);
    }
    // Waits until the window has run no search for longer than its pause
    // after a change of the index, whose searches would blur the count.
    void quiet() {
        for (int seen = -1; seen != searches;) {
            seen = searches;
            QTest::qWait(700);
        }
    }
};

} // namespace tarnix::testing
