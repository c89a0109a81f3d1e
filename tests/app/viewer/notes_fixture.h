#pragma once

#include <QApplication>
#include <QTest>
#include <memory>

#include "app/keys/keymap_center.h"
#include "app/kit/chip.h"
#include "app/viewer/inline_editor.h"
#include "app/viewer/note_flow.h"
#include "app/viewer/notes_bar.h"
#include "app/viewer/voice_hud.h"
#include "app/viewer/voice_note_flow.h"
#include "core/stacks/annotation_commands.h"
#include "core/studio/undo_manager.h"
#include "support/fake_dictation.h"
#include "support/scoped_variable.h"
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

// A viewer over the luma studio with its note flows, in a stand-in for the
// window that records what they tell it; its results are put there by
// hand.
struct NotesBench : WithDictation, LumaStudio {
    RecordingViewerHost host;
    QWidget window;
    ViewerController& viewer = *new ViewerController(*service.link, host, &window);
    NoteFlow& notes = *new NoteFlow(*service.link, host, viewer, window);
    VoiceNoteFlow& voiceNotes = *new VoiceNoteFlow(*service.link, host, viewer, window);

    explicit NotesBench(bool dictating = true) : NotesBench(dictating, nullptr) {}
    // Dictating with that dictation.
    explicit NotesBench(std::shared_ptr<VoiceDictation> real) : NotesBench(true, std::move(real)) {}

    NotesBench(bool dictating, std::shared_ptr<VoiceDictation> real)
        : WithDictation{std::make_shared<FakeDictation>(), std::move(real)},
          LumaStudio((useShippedKeymap(), adapters(dictating))) {
        host.notes = &notes;
        window.resize(640, 760);
        viewer.setGeometry(0, 0, 640, 760);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, testing::patienceMs));
        processEventsUntil([&] { return voiceNotes.canDictate.has_value(); });
        window.setFocus();
    }

    bool show(const ShotResult& result) { return showAndSettle(viewer, result); }

    // What the status line says last; empty before anything was said.
    QString status() const { return host.said.isEmpty() ? QString() : host.said.back(); }
    // The times a stored note or tag was told, after each of which the
    // window searches again.
    int searches() const { return host.notesChanges; }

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
        flush(window);
        flush(window);
    }
};

} // namespace tarnix::testing
