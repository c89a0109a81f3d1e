#include "app/main_window/viewer_host_link.h"

#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <array>
#include <string>

#include "app/drawer/drawer_controller.h"
#include "app/keys/keymap_center.h"
#include "app/main_window/cull_pass.h"
#include "app/main_window/explore_flow.h"
#include "app/main_window/keep_flow.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window/work_area_inside.h"
#include "app/pieces/nle_drag.h"
#include "app/pieces/thumbnail_cache.h"
#include "app/search/search_flow.h"
#include "app/viewer/note_flow.h"
#include "app/viewer/notes_bar.h"
#include "app/viewer/transport_keys.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_host.h"
#include "app/viewer/voice_hud.h"
#include "app/viewer/voice_note_flow.h"
#include "app/viewer/volume_watch.h"
#include "core/stacks/export_timeline.h"
#include "core/stacks/range_commands.h"

namespace tarnix {

namespace {

// Long enough to be read once the search has answered.
constexpr double statusHold = 4;

// The main view as the host of its viewer and the viewer's flows. What
// the viewer tells it goes to the part of the window that holds what it
// changes: the notes flow, the drawer, the keep, cull and explore flows.
class ViewerHostLink final : public ViewerHost {
public:
    explicit ViewerHostLink(MainViewController& main) : main_(main) {}

    void say(const QString& text) override {
        if (WorkAreaInside::flows(main_).search && WorkAreaInside::flows(main_).search->trailingLabel)
            WorkAreaInside::flows(main_).search->showStatus(text, statusHold);
        else
            main_.showStatus(text);
    }
    void notesChanged() override { main_.runSearch(true); }
    void overlaysChanged() override { main_.placement.placeOverlays(); }

    void noteCreated(ShotID shot, TimeRange range, const std::string& text) override {
        if (WorkAreaInside::flows(main_).notes) WorkAreaInside::flows(main_).notes->createNote(shot, range, text);
    }
    void noteEdited(AnnotationID note, const std::string& text) override {
        if (WorkAreaInside::flows(main_).notes) WorkAreaInside::flows(main_).notes->saveNoteEdit(note, text);
    }
    void noteDeleted(AnnotationID note) override {
        if (WorkAreaInside::flows(main_).notes) WorkAreaInside::flows(main_).notes->deleteNote(note);
    }
    void tagsEdited(ClipID clip, const std::vector<std::string>& tags) override {
        if (WorkAreaInside::flows(main_).notes) WorkAreaInside::flows(main_).notes->saveTags(clip, tags);
    }

    void previewProgressed(double elapsed, int index) override {
        if (WorkAreaInside::parts(main_).drawer) WorkAreaInside::parts(main_).drawer->setPreviewElapsed(elapsed, index);
    }
    void previewEnded() override {
        if (WorkAreaInside::parts(main_).drawer) WorkAreaInside::parts(main_).drawer->endPreview();
    }
    void trimShown(RangeID range, double in, double out) override;
    void revealSource(const StackItem& item) override {
        if (WorkAreaInside::flows(main_).keep) WorkAreaInside::flows(main_).keep->showSourceShot(item);
    }
    // Work in the viewer lets Return add to the stack again, as a change of
    // the grid's selection does.
    void focusViewer() override {
        main_.setFocus(MainViewController::Focus::viewer);
        main_.syncKeyboardFocus();
        main_.keys.returnAddsArmed = true;
    }
    void playheadMoved(const Clip& clip, double seconds) override {
        if (WorkAreaInside::flows(main_).explore) WorkAreaInside::flows(main_).explore->moveDayPlayhead(clip, seconds);
    }
    void shotReady(ShotID shot) override {
        if (WorkAreaInside::flows(main_).cullFlow) WorkAreaInside::flows(main_).cullFlow->shotReady(shot);
    }
    std::optional<DragItem> dragItem(ShotID shot, TimeRange range) override {
        std::unique_ptr<NLEDrag> item = NLEDrag::pasteboardItem({{shot, range}}, main_.studio, main_);
        if (!item) return std::nullopt;
        return DragItem{std::move(item), std::nullopt};
    }
    std::shared_ptr<void> picture(const Shot& shot, const Clip& clip,
                                  std::function<void(const QImage&)> ready) override {
        if (WorkAreaInside::parts(main_).thumbnails == nullptr) return nullptr;
        return std::shared_ptr<void>(WorkAreaInside::parts(main_).thumbnails->thumbnail(shot, clip, std::move(ready)));
    }

private:
    MainViewController& main_;
};

// The select is stored with its new range, then shown again from the
// drawer's reloaded items; a refused range says why in the status line and
// shows the select as it was.
void ViewerHostLink::trimShown(RangeID range, double in, double out) {
    DrawerController* const drawer = WorkAreaInside::parts(main_).drawer;
    if (drawer == nullptr) return;
    const auto showAgain = [&main = main_, drawer, range] {
        drawer->reloadKeepingItem([&main, drawer, range] {
            for (const StackItem& item : drawer->state.items())
                if (item.range.id == range && WorkAreaInside::parts(main).viewer != nullptr)
                    return WorkAreaInside::parts(main).viewer->showStackItem(item.range, item.clip, item.shot);
        });
    };
    main_.studio.call(
        *drawer, [range, in, out](Studio& studio) { setRange(studio, range, in, out); }, showAgain,
        [&main = main_, showAgain](const QString& sentence) {
            main.showStatus(sentence);
            showAgain();
        });
}

// Transport and mark keys go to the viewer; a result shown while the grid
// has the keys takes them there first.
MainViewKeys::ActionHandler toViewer(MainViewController& main, ViewerController& viewer,
                                     std::function<void(ViewerController&)> run) {
    return [&main, &viewer, run = std::move(run)](const KeyChord&, const QKeyEvent&) {
        if (main.state().focus == MainViewController::Focus::grid && viewer.state.current())
            main.setFocus(MainViewController::Focus::viewer);
        run(viewer);
        return true;
    };
}

ViewerController& placeViewer(MainViewController& main) {
    WorkAreaInside::flows(main).viewerHost = std::make_unique<ViewerHostLink>(main);
    auto* viewer = new ViewerController(main.studio, *WorkAreaInside::flows(main).viewerHost,
                                        WorkAreaInside::parts(main).viewerView);
    auto* slot = new QVBoxLayout(WorkAreaInside::parts(main).viewerView);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->addWidget(viewer);
    WorkAreaInside::parts(main).viewer = viewer;
    WorkAreaInside::flows(main).transportKeys = std::make_unique<TransportKeys>(*viewer);
    viewer->setBottomInset(WorkAreaInside::parts(main).bottomInset);
    return *viewer;
}

void routeTransportKeys(MainViewController& main, ViewerController& viewer) {
    const auto handle = [&main, &viewer](const char* action, std::function<void(ViewerController&)> run) {
        main.keys.setActionHandler(action, toViewer(main, viewer, std::move(run)));
    };
    const auto largeStep = [](const ViewerController& viewer) {
        return stepFrameCount(KeymapCenter::shared().keymap().largeStep, viewer.state.frameDuration());
    };
    handle("transport.playPause", [](ViewerController& v) { v.transport.togglePlay(); });
    handle("transport.stepBack", [](ViewerController& v) { v.transport.stepFrames(-1); });
    handle("transport.stepForward", [](ViewerController& v) { v.transport.stepFrames(1); });
    handle("transport.stepBackLarge", [largeStep](ViewerController& v) { v.transport.stepFrames(-largeStep(v)); });
    handle("transport.stepForwardLarge", [largeStep](ViewerController& v) { v.transport.stepFrames(largeStep(v)); });
    handle("transport.loop", [](ViewerController& v) { v.marks.flipLooping(); });
    handle("mark.in", [](ViewerController& v) { v.marks.markIn(); });
    handle("mark.out", [](ViewerController& v) { v.marks.markOut(); });
    handle("mark.clear", [](ViewerController& v) { v.marks.clearMarks(); });
    handle("mark.shot", [](ViewerController& v) { v.marks.markShot(); });
    handle("mark.goToIn", [](ViewerController& v) { v.marks.goToIn(); });
    handle("mark.goToOut", [](ViewerController& v) { v.marks.goToOut(); });
    handle("alternates.next", [](ViewerController& v) { v.alternates.cycle(1); });
    handle("alternates.previous", [](ViewerController& v) { v.alternates.cycle(-1); });
    for (const char* held : {"transport.stop", "transport.shuttleForward", "transport.shuttleReverse"}) {
        const std::string action = held;
        main.keys.setHeldAction(action, {[&main, &viewer, action] {
                                             if (main.state().focus == MainViewController::Focus::grid &&
                                                 viewer.state.current())
                                                 main.setFocus(MainViewController::Focus::viewer);
                                             WorkAreaInside::flows(main).transportKeys->keyDown(action);
                                         },
                                         [&main, action] {
                                             WorkAreaInside::flows(main).transportKeys->keyUp(action);
                                             return true;
                                         }});
    }
}

// Notes, tags and voice notes of the shown shot.
void wireNotes(MainViewController& main, ViewerController& viewer) {
    ViewerHost& host = *WorkAreaInside::flows(main).viewerHost;
    auto* notes = new NoteFlow(main.studio, host, viewer, main);
    WorkAreaInside::flows(main).notes = notes;
    WorkAreaInside::flows(main).voiceNotes = new VoiceNoteFlow(main.studio, host, viewer, main);
    WorkAreaInside::parts(main).voiceHUD = WorkAreaInside::flows(main).voiceNotes->voiceHUD;
    const auto handle = [&main, &viewer](const char* action, std::function<void(ViewerController&)> run) {
        main.keys.setActionHandler(action, toViewer(main, viewer, std::move(run)));
    };
    handle("note.type", [](ViewerController& v) { v.typeNote(); });
    handle("clip.tag", [](ViewerController& v) { v.editTags(); });
    handle("note.edit", [notes](ViewerController&) { notes->editNoteAtPlayhead(); });
    handle("note.delete", [notes](ViewerController&) { notes->deleteNoteAtPlayhead(); });
    main.keys.setHeldAction("note.voice",
                            {[&main] { WorkAreaInside::flows(main).voiceNotes->startVoiceNote(); },
                             [&main] { return WorkAreaInside::flows(main).voiceNotes->releaseVoiceKey(); }});
}

void watchVolumes(MainViewController& main, ViewerController& viewer) {
    WorkAreaInside::flows(main).volumeWatch = new VolumeWatch(&main);
    volumeWillUnmountNotice().listen(
        viewer, [&viewer](const std::filesystem::path& volume) { viewer.volumeWillUnmount(volume); });
    WorkAreaInside::flows(main).volumeWatch->onDidUnmount = [&viewer](const std::filesystem::path& volume) {
        viewer.volumeDidUnmount(volume);
    };
    WorkAreaInside::flows(main).volumeWatch->onDidMount = [&viewer] { viewer.volumesMounted(); };
}

} // namespace

void installViewer(MainViewController& main) {
    ViewerController& viewer = placeViewer(main);
    routeTransportKeys(main, viewer);
    wireNotes(main, viewer);
    watchVolumes(main, viewer);
}

} // namespace tarnix
