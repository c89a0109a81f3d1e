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

    ViewerController* viewer() const override { return main_.parts.viewer; }
    void say(const QString& text) override {
        if (main_.flows.search && main_.flows.search->trailingLabel)
            main_.flows.search->showStatus(text, statusHold);
        else
            main_.showStatus(text);
    }
    void notesChanged() override { main_.runSearch(true); }
    void overlaysChanged() override { main_.placement.placeOverlays(); }

private:
    MainViewController& main_;
};

// Transport and mark keys go to the viewer; a result shown while the grid
// has the keys takes them there first.
MainViewKeys::ActionHandler toViewer(MainViewController& main, ViewerController& viewer,
                                     std::function<void(ViewerController&)> run) {
    return [&main, &viewer, run = std::move(run)](const KeyChord&, const QKeyEvent&) {
        if (main.state().focus == MainViewController::Focus::grid && viewer.state.current)
            main.setFocus(MainViewController::Focus::viewer);
        run(viewer);
        return true;
    };
}

ViewerController& placeViewer(MainViewController& main) {
    auto* viewer = new ViewerController(main.studio, main.parts.viewerView);
    auto* slot = new QVBoxLayout(main.parts.viewerView);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->addWidget(viewer);
    main.parts.viewer = viewer;
    main.flows.transportKeys = std::make_unique<TransportKeys>(*viewer);
    viewer->setBottomInset(main.parts.bottomInset);

    viewer->onFocus = [&main] {
        main.setFocus(MainViewController::Focus::viewer);
        main.syncKeyboardFocus();
    };
    viewer->dragItem = [&main](ShotID shot, TimeRange range) -> std::optional<DragItem> {
        std::unique_ptr<NLEDrag> item = NLEDrag::pasteboardItem({{shot, range}}, main.studio, main);
        if (!item) return std::nullopt;
        return DragItem{std::move(item), std::nullopt};
    };

    if (main.parts.thumbnails != nullptr)
        viewer->picture = [cache = QPointer<ThumbnailCache>(main.parts.thumbnails)](
                              const Shot& shot, const Clip& clip,
                              std::function<void(const QImage&)> ready) -> std::shared_ptr<void> {
            if (!cache) return nullptr;
            return std::shared_ptr<void>(cache->thumbnail(shot, clip, std::move(ready)));
        };
    return *viewer;
}

void routeTransportKeys(MainViewController& main, ViewerController& viewer) {
    const auto handle = [&main, &viewer](const char* action, std::function<void(ViewerController&)> run) {
        main.keys.setActionHandler(action, toViewer(main, viewer, std::move(run)));
    };
    const auto largeStep = [](const ViewerController& viewer) {
        return stepFrameCount(KeymapCenter::shared().keymap().largeStep, viewer.state.frameDuration);
    };
    handle("transport.playPause", [](ViewerController& v) { v.togglePlay(); });
    handle("transport.stepBack", [](ViewerController& v) { v.stepFrames(-1); });
    handle("transport.stepForward", [](ViewerController& v) { v.stepFrames(1); });
    handle("transport.stepBackLarge", [largeStep](ViewerController& v) { v.stepFrames(-largeStep(v)); });
    handle("transport.stepForwardLarge", [largeStep](ViewerController& v) { v.stepFrames(largeStep(v)); });
    handle("transport.loop", [](ViewerController& v) { v.flipLooping(); });
    handle("mark.in", [](ViewerController& v) { v.markIn(); });
    handle("mark.out", [](ViewerController& v) { v.markOut(); });
    handle("mark.clear", [](ViewerController& v) { v.clearMarks(); });
    handle("mark.shot", [](ViewerController& v) { v.markShot(); });
    handle("mark.goToIn", [](ViewerController& v) { v.goToIn(); });
    handle("mark.goToOut", [](ViewerController& v) { v.goToOut(); });
    handle("alternates.next", [](ViewerController& v) { v.cycleAlternate(1); });
    handle("alternates.previous", [](ViewerController& v) { v.cycleAlternate(-1); });
    for (const char* held : {"transport.stop", "transport.shuttleForward", "transport.shuttleReverse"}) {
        const std::string action = held;
        main.keys.setHeldAction(action,
                                {[&main, &viewer, action] {
                                     if (main.state().focus == MainViewController::Focus::grid && viewer.state.current)
                                         main.setFocus(MainViewController::Focus::viewer);
                                     main.flows.transportKeys->keyDown(action);
                                 },
                                 [&main, action] {
                                     main.flows.transportKeys->keyUp(action);
                                     return true;
                                 }});
    }
}

// Notes, tags and voice notes of the shown shot.
void wireNotes(MainViewController& main, ViewerController& viewer) {
    auto* host = new ViewerHostLink(main);
    auto* notes = new NoteFlow(main.studio, *host, main);
    main.flows.notes = notes;
    main.flows.voiceNotes = new VoiceNoteFlow(main.studio, *host, main);
    main.parts.voiceHUD = main.flows.voiceNotes->voiceHUD;
    viewer.onNoteCreated = [notes](ShotID shot, TimeRange range, const std::string& text) {
        notes->createNote(shot, range, text);
    };
    viewer.onNoteEdited = [notes](AnnotationID id, const std::string& text) { notes->saveNoteEdit(id, text); };
    viewer.onNoteDeleted = [notes](AnnotationID id) { notes->deleteNote(id); };
    viewer.onTagsEdited = [notes](ClipID clip, const std::vector<std::string>& tags) { notes->saveTags(clip, tags); };
    if (main.flows.rules) main.flows.rules->loadTags = [&viewer](std::optional<ClipID> clip) { viewer.loadTags(clip); };
    const auto handle = [&main, &viewer](const char* action, std::function<void(ViewerController&)> run) {
        main.keys.setActionHandler(action, toViewer(main, viewer, std::move(run)));
    };
    handle("note.type", [](ViewerController& v) { v.typeNote(); });
    handle("clip.tag", [](ViewerController& v) { v.editTags(); });
    handle("note.edit", [notes](ViewerController&) { notes->editNoteAtPlayhead(); });
    handle("note.delete", [notes](ViewerController&) { notes->deleteNoteAtPlayhead(); });
    main.keys.setHeldAction("note.voice", {[&main] { main.flows.voiceNotes->startVoiceNote(); },
                                           [&main] { return main.flows.voiceNotes->releaseVoiceKey(); }});
}

void watchVolumes(MainViewController& main, ViewerController& viewer) {
    main.flows.volumeWatch = new VolumeWatch(&main);
    volumeWillUnmountNotice().listen(
        viewer, [&viewer](const std::filesystem::path& volume) { viewer.volumeWillUnmount(volume); });
    main.flows.volumeWatch->onDidUnmount = [&viewer](const std::filesystem::path& volume) {
        viewer.volumeDidUnmount(volume);
    };
    main.flows.volumeWatch->onDidMount = [&viewer] { viewer.volumesMounted(); };
}

} // namespace

void installViewer(MainViewController& main) {
    ViewerController& viewer = placeViewer(main);
    routeTransportKeys(main, viewer);
    wireNotes(main, viewer);
    watchVolumes(main, viewer);
}

} // namespace tarnix
