/*
 * Puts the viewer into the main view and ties it to the window in both directions. What the viewer
 * reports goes through the host to the notes, drawer, keep, explore or cull flow, if its slot is
 * filled at that moment; keys go the other way, through handlers that act on the viewer. The order
 * is fixed: the host, the viewer that takes it, the transport keys, the note keys, then the volume
 * notices. The key handlers hold references to the state, surface, flows and viewer, so these must
 * live as long as the handlers do.
 */
#include "app/main_window/viewer_host_link.h"

#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <array>
#include <string>

#include "app/browse/explore_flow.h"
#include "app/drawer/drawer_controller.h"
#include "app/keys/keymap_center.h"
#include "app/link/studio_link.h"
#include "app/main_window/cull_pass.h"
#include "app/main_window/keep_flow.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_flows.h"
#include "app/main_window/main_view_keys.h"
#include "app/main_window/main_view_placement.h"
#include "app/main_window/work_surface.h"
#include "app/pieces/nle_drag.h"
#include "app/pieces/thumbnail_cache.h"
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
    // The slots come as references because the host is made before the viewer and the notes flow.
    // They are read at the time of a call, so a part put in later is reached without telling the
    // host.
    ViewerHostLink(StudioLink& studio, ViewerController* const& viewer, DrawerController* const& drawer,
                   ThumbnailCache* const& thumbnails, NoteFlow* const& notes, const std::unique_ptr<KeepFlow>& keep,
                   const std::unique_ptr<ExploreFlow>& explore, const std::unique_ptr<CullPassFlow>& cullFlow,
                   MainViewKeys& keys, MainViewPlacement& placement, WorkSurface& surface)
        : studio_(studio), viewer_(viewer), drawer_(drawer), thumbnails_(thumbnails), notes_(notes), keep_(keep),
          explore_(explore), cullFlow_(cullFlow), keys_(keys), placement_(placement), surface_(surface) {}

    void say(const QString& text) override { surface_.holdStatus(text, statusHold); }
    void notesChanged() override { surface_.runSearch(true); }
    void overlaysChanged() override { placement_.placeOverlays(); }

    void noteCreated(ShotID shot, TimeRange range, const std::string& text) override {
        // The slot is filled by wireNotes, after the viewer is made; a note told before that is
        // dropped here.
        if (notes_) notes_->createNote(shot, range, text);
    }
    void noteEdited(AnnotationID note, const std::string& text) override {
        if (notes_) notes_->saveNoteEdit(note, text);
    }
    void noteDeleted(AnnotationID note) override {
        if (notes_) notes_->deleteNote(note);
    }
    void tagsEdited(ClipID clip, const std::vector<std::string>& tags) override {
        if (notes_) notes_->saveTags(clip, tags);
    }

    void previewProgressed(double elapsed, int index) override {
        if (drawer_) drawer_->setPreviewElapsed(elapsed, index);
    }
    void previewEnded() override {
        if (drawer_) drawer_->endPreview();
    }
    void trimShown(RangeID range, double in, double out) override;
    void revealSource(const StackItem& item) override {
        if (keep_) keep_->showSourceShot(item);
    }
    // Work in the viewer lets Return add to the stack again, as a change of
    // the grid's selection does.
    void focusViewer() override {
        surface_.setFocus(MainViewState::Focus::viewer);
        surface_.syncKeyboardFocus();
        keys_.returnAddsArmed = true;
    }
    void playheadMoved(const Clip& clip, double seconds) override {
        if (explore_) explore_->moveDayPlayhead(clip, seconds);
    }
    void shotReady(ShotID shot) override {
        if (cullFlow_) cullFlow_->shotReady(shot);
    }
    std::optional<DragItem> dragItem(ShotID shot, TimeRange range) override {
        // The shot and its range go in as a list of one pair. If no pasteboard item comes back,
        // the answer is nullopt and not a DragItem around a null pointer.
        std::unique_ptr<NLEDrag> item = NLEDrag::pasteboardItem({{shot, range}}, studio_, surface_.view());
        if (!item) return std::nullopt;
        return DragItem{std::move(item), std::nullopt};
    }
    std::shared_ptr<void> picture(const Shot& shot, const Clip& clip,
                                  std::function<void(const QImage&)> ready) override {
        // Without a cache the answer is null and ready is not called, so the caller can't count on
        // the callback.
        if (thumbnails_ == nullptr) return nullptr;
        return std::shared_ptr<void>(thumbnails_->thumbnail(shot, clip, std::move(ready)));
    }

private:
    StudioLink& studio_;
    ViewerController* const& viewer_;
    DrawerController* const& drawer_;
    ThumbnailCache* const& thumbnails_;
    NoteFlow* const& notes_;
    const std::unique_ptr<KeepFlow>& keep_;
    const std::unique_ptr<ExploreFlow>& explore_;
    const std::unique_ptr<CullPassFlow>& cullFlow_;
    MainViewKeys& keys_;
    MainViewPlacement& placement_;
    WorkSurface& surface_;
};

// The select is stored with its new range, then shown again from the
// drawer's reloaded items; a refused range says why in the status line and
// shows the select as it was.
void ViewerHostLink::trimShown(RangeID range, double in, double out) {
    DrawerController* const drawer = drawer_;
    if (drawer == nullptr) return;
    // Used once the studio has answered, so it must not lean on this call's locals. It refers to
    // the viewer's slot itself, not to this host, and tests it for null only when the items have
    // been reloaded.
    const auto showAgain = [&viewer = viewer_, drawer, range] {
        drawer->reloadKeepingItem([&viewer, drawer, range] {
            // Found by the range's id, since the times are what a trim changes. If the select is
            // no longer among the items, nothing is shown again.
            for (const StackItem& item : drawer->state.items())
                if (item.range.id == range && viewer != nullptr)
                    return viewer->showStackItem(item.range, item.clip, item.shot);
        });
    };
    // The values are copied into the job. Say a select of 2.0 to 5.0 is trimmed to 2.5 and 4.0:
    // once stored, showAgain finds it in the reloaded items with 2.5 to 4.0; if refused, the
    // sentence is shown first and the same reload brings back 2.0 to 5.0.
    studio_.call(
        *drawer, [range, in, out](Studio& studio) { setRange(studio, range, in, out); }, showAgain,
        [&surface = surface_, showAgain](const QString& sentence) {
            surface.showStatus(sentence);
            showAgain();
        });
}

// Transport and mark keys go to the viewer; a result shown while the grid
// has the keys takes them there first.
MainViewKeys::ActionHandler toViewer(const MainViewState& state, WorkSurface& surface, ViewerController& viewer,
                                     std::function<void(ViewerController&)> run) {
    return [&state, &surface, &viewer, run = std::move(run)](const KeyChord&, const QKeyEvent&) {
        // With the grid focused and a shot shown, the focus moves before the action runs. With no
        // shot shown, or with the focus in the stack, this leaves it alone; the action runs in
        // either case.
        if (state.focus == MainViewState::Focus::grid && viewer.state.current())
            surface.setFocus(MainViewState::Focus::viewer);
        run(viewer);
        return true;
    };
}

ViewerController& placeViewer(StudioLink& studio, QWidget& viewerView, int bottomInset, ViewerController*& viewerSlot,
                              ThumbnailCache* const& thumbnails, DrawerController* const& drawer, MainViewFlows& flows,
                              MainViewKeys& keys, MainViewPlacement& placement, WorkSurface& surface) {
    // Made first because the viewer's constructor takes it. The host gets viewerSlot by reference,
    // and the slot is given its value only further down.
    flows.viewerHost = std::make_unique<ViewerHostLink>(studio, viewerSlot, drawer, thumbnails, flows.notes, flows.keep,
                                                        flows.explore, flows.cullFlow, keys, placement, surface);
    // Owned by viewerView, its Qt parent; the slot and the returned reference own nothing.
    auto* viewer = new ViewerController(studio, *flows.viewerHost, &viewerView);
    auto* slot = new QVBoxLayout(&viewerView);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->addWidget(viewer);
    viewerSlot = viewer;
    flows.transportKeys = std::make_unique<TransportKeys>(*viewer);
    viewer->setBottomInset(bottomInset);
    return *viewer;
}

void routeTransportKeys(MainViewKeys& keys, MainViewFlows& flows, const MainViewState& state, WorkSurface& surface,
                        ViewerController& viewer) {
    const auto handle = [&](const char* action, std::function<void(ViewerController&)> run) {
        keys.setActionHandler(action, toViewer(state, surface, viewer, std::move(run)));
    };
    // Worked out at the key press from the current keymap and the viewer's frame duration, so a
    // changed setting counts at the next press. If it comes to 10 frames, the back key steps by
    // -10 and the forward key by 10.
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
    // These actions need the press and the release, so they are set as held actions with a closure
    // for either. The closures copy the name, as they outlive the loop.
    for (const char* held : {"transport.stop", "transport.shuttleForward", "transport.shuttleReverse"}) {
        const std::string action = held;
        keys.setHeldAction(action, {[&state, &surface, &flows, &viewer, action] {
                                        // The focus rule of toViewer, repeated because a held
                                        // action does not go through toViewer's handler.
                                        if (state.focus == MainViewState::Focus::grid && viewer.state.current())
                                            surface.setFocus(MainViewState::Focus::viewer);
                                        flows.transportKeys->keyDown(action);
                                    },
                                    [&flows, action] {
                                        // The release is passed on wherever the focus is by then,
                                        // so a key let go after the focus has moved still reaches
                                        // the transport keys.
                                        flows.transportKeys->keyUp(action);
                                        return true;
                                    }});
    }
}

// Notes, tags and voice notes of the shown shot.
void wireNotes(StudioLink& studio, QPointer<QWidget>& voiceHUD, MainViewFlows& flows, MainViewKeys& keys,
               const MainViewState& state, WorkSurface& surface, ViewerController& viewer) {
    ViewerHost& host = *flows.viewerHost;
    auto* notes = new NoteFlow(studio, host, viewer, surface.view());
    // Filling this slot also brings the host's note and tag calls to life, as they test the same
    // slot.
    flows.notes = notes;
    flows.voiceNotes = new VoiceNoteFlow(studio, host, viewer, surface.view());
    voiceHUD = flows.voiceNotes->voiceHUD;
    const auto handle = [&](const char* action, std::function<void(ViewerController&)> run) {
        keys.setActionHandler(action, toViewer(state, surface, viewer, std::move(run)));
    };
    handle("note.type", [](ViewerController& v) { v.typeNote(); });
    handle("clip.tag", [](ViewerController& v) { v.editTags(); });
    // The viewer argument goes unused, but the action still passes through toViewer, so the focus
    // moves by the same rule as for the other note keys.
    handle("note.edit", [notes](ViewerController&) { notes->editNoteAtPlayhead(); });
    handle("note.delete", [notes](ViewerController&) { notes->deleteNoteAtPlayhead(); });
    // Not wrapped by toViewer, so no focus is moved here. The release answers with what
    // releaseVoiceKey returns, where the transport keys' release answers true.
    keys.setHeldAction("note.voice", {[&flows] { flows.voiceNotes->startVoiceNote(); },
                                      [&flows] { return flows.voiceNotes->releaseVoiceKey(); }});
}

void watchVolumes(MainViewFlows& flows, ViewerController& viewer) {
    flows.volumeWatch = new VolumeWatch(viewer);
    // The handler keeps a reference to the viewer, so it must not be called once the viewer is
    // gone.
    volumeWillUnmountNotice().listen(
        viewer, [&viewer](const std::filesystem::path& volume) { viewer.volumeWillUnmount(volume); });
}

} // namespace

void installViewer(StudioLink& studio, QWidget& viewerView, int bottomInset, ViewerController*& viewerSlot,
                   QPointer<QWidget>& voiceHUD, ThumbnailCache* const& thumbnails, DrawerController* const& drawer,
                   MainViewFlows& flows, MainViewKeys& keys, MainViewPlacement& placement, const MainViewState& state,
                   WorkSurface& surface) {
    // Must come first: it fills flows.viewerHost, which wireNotes dereferences at once, and
    // flows.transportKeys, which the held keys use when pressed.
    ViewerController& viewer =
        placeViewer(studio, viewerView, bottomInset, viewerSlot, thumbnails, drawer, flows, keys, placement, surface);
    routeTransportKeys(keys, flows, state, surface, viewer);
    wireNotes(studio, voiceHUD, flows, keys, state, surface, viewer);
    watchVolumes(flows, viewer);
}

} // namespace tarnix
