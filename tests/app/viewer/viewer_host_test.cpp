#include <gtest/gtest.h>

#include <QStringList>

#include "app/viewer/note_flow.h"
#include "app/viewer/viewer_host.h"
#include "app/viewer/voice_note_flow.h"
#include "core/stacks/annotation_commands.h"
#include "viewer_fixture.h"

namespace tarnix {
namespace {

using testing::RecordingViewerHost;
using testing::ViewerBench;

// The flows over a bare viewer, with no window to lean on: what they store
// and what they say reaches the window only through the host.
TEST(ViewerHost, TheNoteFlowsSayTheirOutcomesAndChangesThroughTheHost) {
    ViewerBench bench;
    RecordingViewerHost& host = bench.host;
    NoteFlow notes(*bench.service.link, host, *bench.viewer, bench.window);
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
    bench.viewer->showResult(std::nullopt);
    VoiceNoteFlow voice(*bench.service.link, host, *bench.viewer, bench.window);
    voice.startVoiceNote();
    EXPECT_EQ(host.said.back(), "select a shot to annotate it");
    EXPECT_EQ(host.overlayChanges, 0);
    EXPECT_FALSE(voice.voiceShot.has_value());
}

// What the window waits on (a cull pass loops the shot once it plays) is
// said once per result shown, and never for one taken over first.
TEST(ViewerHost, TheViewerSaysOnceTheShownShotIsInThePlayer) {
    ViewerBench bench;
    bench.viewer->showResult(bench.result(0, 0.5));
    ASSERT_TRUE(bench.show(bench.result(2, 3.5)));
    ASSERT_TRUE(bench.flush(*bench.viewer));
    EXPECT_EQ(bench.host.ready, std::vector<ShotID>{bench.shots[2].id});
}

} // namespace
} // namespace tarnix
