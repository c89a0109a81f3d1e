#include <gtest/gtest.h>

#include <QStringList>

#include "app/viewer/note_flow.h"
#include "app/viewer/viewer_host.h"
#include "app/viewer/voice_note_flow.h"
#include "core/stacks/annotation_commands.h"
#include "viewer_fixture.h"

namespace tarnix {
namespace {

using testing::ViewerBench;

// Writes down what the note flows ask of the window around them.
struct RecordingHost final : ViewerHost {
    ViewerController* shown = nullptr;
    QStringList said;
    int notesChanges = 0;
    int overlayChanges = 0;

    ViewerController* viewer() const override { return shown; }
    void say(const QString& text) override { said << text; }
    void notesChanged() override { ++notesChanges; }
    void overlaysChanged() override { ++overlayChanges; }
};

// The flows over a bare viewer, with no window to lean on: what they store
// and what they say reaches the window only through the host.
TEST(ViewerHost, TheNoteFlowsSayTheirOutcomesAndChangesThroughTheHost) {
    ViewerBench bench;
    RecordingHost host;
    host.shown = bench.viewer;
    NoteFlow notes(*bench.service.link, host, bench.window);
    ASSERT_TRUE(bench.show(bench.result(1, 1.2)));

    notes.createNote(bench.shots[1].id, bench.shots[1].range, "wide and steady");
    ASSERT_TRUE(testing::processEventsUntil([&] { return host.notesChanges == 1; }));
    EXPECT_EQ(host.said, QStringList{"note: wide and steady"});
    const std::vector<Annotation> stored =
        bench.service.thread.run([&] { return annotations(*bench.service.studio, bench.shots[1].id); });
    ASSERT_EQ(stored.size(), 1u);

    notes.deleteNote(stored[0].id);
    ASSERT_TRUE(testing::processEventsUntil([&] { return host.notesChanges == 2; }));
    ASSERT_EQ(host.said.size(), 2);
    EXPECT_TRUE(host.said[1].startsWith("note deleted")) << host.said[1].toStdString();

    // Without a shown shot the voice key says why and shows no overlay.
    host.shown = nullptr;
    VoiceNoteFlow voice(*bench.service.link, host, bench.window);
    voice.startVoiceNote();
    EXPECT_EQ(host.said.back(), "select a shot to annotate it");
    EXPECT_EQ(host.overlayChanges, 0);
    EXPECT_FALSE(voice.voiceShot.has_value());
}

} // namespace
} // namespace tarnix
