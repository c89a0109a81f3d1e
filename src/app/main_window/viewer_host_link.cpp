#include "app/main_window/viewer_host_link.h"

#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <array>
#include <string>

#include "app/keys/keymap_center.h"
#include "app/main_window/main_view_controller.h"
#include "app/people/rules_flow.h"
#include "app/search/nle_drag.h"
#include "app/search/search_flow.h"
#include "app/search/thumbnail_cache.h"
#include "app/viewer/note_flow.h"
#include "app/viewer/notes_bar.h"
#include "app/viewer/transport_keys.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_host.h"
#include "app/viewer/voice_hud.h"
#include "app/viewer/voice_note_flow.h"
#include "app/viewer/volume_watch.h"
#include "core/stacks/export_timeline.h"

namespace tarnix {

namespace {

// Long enough to be read once the search has answered.
constexpr double statusHold = 4;

// The main view as the host of its viewer's flows; the main view's child.
class ViewerHostLink final : public QObject, public ViewerHost {
public:
    explicit ViewerHostLink(MainViewController& main) : QObject(&main), main_(main) {}

    ViewerController* viewer() const override { return main_.viewer; }
    void say(const QString& text) override {
        if (main_.search && main_.search->trailingLabel)
            main_.search->showStatus(text, statusHold);
        else
            main_.showStatus(text);
    }
    void notesChanged() override { main_.runSearch(true); }
    void overlaysChanged() override { main_.placeOverlays(); }

private:
    MainViewController& main_;
};

} // namespace

void installViewer(MainViewController& main) {
    auto* viewer = new ViewerController(main.studio, main.viewerView);
    auto* slot = new QVBoxLayout(main.viewerView);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->addWidget(viewer);
    main.viewer = viewer;
    main.transportKeys = std::make_unique<TransportKeys>(*viewer);
    viewer->setBottomInset(main.bottomInset);

    viewer->onFocus = [&main] {
        main.setFocus(MainViewController::Focus::viewer);
        main.syncKeyboardFocus();
    };
    viewer->dragItem = [&main](ShotID shot, TimeRange range) -> std::optional<DragItem> {
        std::unique_ptr<NLEDrag> item = NLEDrag::pasteboardItem({{shot, range}}, main.studio, main);
        if (!item) return std::nullopt;
        return DragItem{std::move(item), std::nullopt};
    };

    if (main.thumbnails != nullptr)
        viewer->picture = [cache = QPointer<ThumbnailCache>(main.thumbnails)](
                              const Shot& shot, const Clip& clip,
                              std::function<void(const QImage&)> ready) -> std::shared_ptr<void> {
            if (!cache) return nullptr;
            return std::shared_ptr<void>(cache->thumbnail(shot, clip, std::move(ready)));
        };

    // Transport and mark keys go to the viewer; a result shown while the
    // grid has the keys takes them there first.
    const auto toViewer = [&main, viewer](std::function<void(ViewerController&)> run) {
        return [&main, viewer, run = std::move(run)](const KeyChord&, const QKeyEvent&) {
            if (main.focus() == MainViewController::Focus::grid && viewer->state.current)
                main.setFocus(MainViewController::Focus::viewer);
            run(*viewer);
            return true;
        };
    };
    const auto largeStep = [](const ViewerController& viewer) {
        return stepFrameCount(KeymapCenter::shared().keymap().largeStep, viewer.state.frameDuration);
    };
    main.setActionHandler("transport.playPause", toViewer([](ViewerController& v) { v.togglePlay(); }));
    main.setActionHandler("transport.stepBack", toViewer([](ViewerController& v) { v.stepFrames(-1); }));
    main.setActionHandler("transport.stepForward", toViewer([](ViewerController& v) { v.stepFrames(1); }));
    main.setActionHandler("transport.stepBackLarge",
                          toViewer([largeStep](ViewerController& v) { v.stepFrames(-largeStep(v)); }));
    main.setActionHandler("transport.stepForwardLarge",
                          toViewer([largeStep](ViewerController& v) { v.stepFrames(largeStep(v)); }));
    main.setActionHandler("transport.loop", toViewer([](ViewerController& v) { v.flipLooping(); }));
    main.setActionHandler("mark.in", toViewer([](ViewerController& v) { v.markIn(); }));
    main.setActionHandler("mark.out", toViewer([](ViewerController& v) { v.markOut(); }));
    main.setActionHandler("mark.clear", toViewer([](ViewerController& v) { v.clearMarks(); }));
    main.setActionHandler("mark.shot", toViewer([](ViewerController& v) { v.markShot(); }));
    main.setActionHandler("mark.goToIn", toViewer([](ViewerController& v) { v.goToIn(); }));
    main.setActionHandler("mark.goToOut", toViewer([](ViewerController& v) { v.goToOut(); }));
    main.setActionHandler("alternates.next", toViewer([](ViewerController& v) { v.cycleAlternate(1); }));
    main.setActionHandler("alternates.previous", toViewer([](ViewerController& v) { v.cycleAlternate(-1); }));
    for (const char* held : {"transport.stop", "transport.shuttleForward", "transport.shuttleReverse"}) {
        const std::string action = held;
        main.setHeldAction(action, {[&main, viewer, action] {
                                        if (main.focus() == MainViewController::Focus::grid && viewer->state.current)
                                            main.setFocus(MainViewController::Focus::viewer);
                                        main.transportKeys->keyDown(action);
                                    },
                                    [&main, action] {
                                        main.transportKeys->keyUp(action);
                                        return true;
                                    }});
    }

    // Notes, tags and voice notes of the shown shot.
    auto* host = new ViewerHostLink(main);
    auto* notes = new NoteFlow(main.studio, *host, main);
    main.notes = notes;
    main.voiceNotes = new VoiceNoteFlow(main.studio, *host, main);
    main.voiceHUD = main.voiceNotes->voiceHUD;
    viewer->onNoteCreated = [notes](ShotID shot, TimeRange range, const std::string& text) {
        notes->createNote(shot, range, text);
    };
    viewer->onNoteEdited = [notes](AnnotationID id, const std::string& text) { notes->saveNoteEdit(id, text); };
    viewer->onNoteDeleted = [notes](AnnotationID id) { notes->deleteNote(id); };
    viewer->onTagsEdited = [notes](ClipID clip, const std::vector<std::string>& tags) { notes->saveTags(clip, tags); };
    if (main.rules) main.rules->loadTags = [viewer](std::optional<ClipID> clip) { viewer->loadTags(clip); };
    main.setActionHandler("note.type", toViewer([](ViewerController& v) { v.typeNote(); }));
    main.setActionHandler("clip.tag", toViewer([](ViewerController& v) { v.editTags(); }));
    main.setActionHandler("note.edit", toViewer([notes](ViewerController&) { notes->editNoteAtPlayhead(); }));
    main.setActionHandler("note.delete", toViewer([notes](ViewerController&) { notes->deleteNoteAtPlayhead(); }));
    main.setHeldAction("note.voice", {[&main] { main.voiceNotes->startVoiceNote(); },
                                      [&main] { return main.voiceNotes->releaseVoiceKey(); }});

    main.volumeWatch = new VolumeWatch(&main);
    volumeWillUnmountNotice().listen(
        *viewer, [viewer](const std::filesystem::path& volume) { viewer->volumeWillUnmount(volume); });
    main.volumeWatch->onDidUnmount = [viewer](const std::filesystem::path& volume) {
        viewer->volumeDidUnmount(volume);
    };
    main.volumeWatch->onDidMount = [viewer] { viewer->volumesMounted(); };
}

} // namespace tarnix
