/*
 * Installs the studio's callbacks and carries commands to the studio thread. The constructor posts
 * the work that sets the callbacks; each of them then posts to the GUI queue, where the fan-out,
 * if it still lasts, calls the windows' listeners. Commands from the header's templates pass
 * through toStudio, and their failures through userSentence and report.
 */
#include "app/link/studio_link.h"

#include "core/footage/add_media.h"
#include "core/studio/studio.h"
#include "core/studio/user_message.h"
#include "domain/base/log.h"

namespace tarnix {

namespace {

// A callback of the studio, raised on the studio thread, heard on the GUI
// thread by the fan-out while it lasts.
template <class... Args, class Fire>
std::function<void(Args...)> toWindows(MainQueue& gui, std::weak_ptr<StudioFanout> fanout, Fire fire) {
    return [&gui, fanout = std::move(fanout), fire](Args... args) {
        // The arguments are captured by copy, so a const PrepSummary& raised on the studio thread
        // reaches the GUI thread as a copy of its own.
        gui.post([fanout, fire, args...] {
            if (auto alive = fanout.lock()) fire(*alive, args...);
        });
    };
}

} // namespace

StudioLink::StudioLink(Studio& studio, MainQueue& studioQueue, MainQueue& guiQueue)
    : studio_(studio), studioAlive_(studio.lifetime()), studioQueue_(studioQueue), guiQueue_(guiQueue) {
    // Posted so that the callbacks are set on the studio thread; the work holds the queue and a
    // weak fan-out, not the link, which may be gone by then.
    toStudio(Effect::changes, [gui = &guiQueue_, fanout = std::weak_ptr<StudioFanout>(fanout_)](Studio& studio) {
        studio.onIndexChanged = toWindows<>(*gui, fanout, [](StudioFanout& out) { StudioFanout::fire(out.index); });
        studio.onStacksChanged = toWindows<>(*gui, fanout, [](StudioFanout& out) { StudioFanout::fire(out.stacks); });
        studio.onSavedSearchesChanged =
            toWindows<>(*gui, fanout, [](StudioFanout& out) { StudioFanout::fire(out.saved); });
        studio.onAnnotationsChanged =
            toWindows<ShotID>(*gui, fanout, [](StudioFanout& out, ShotID shot) { out.fireNotes(shot); });
        studio.onPrepReady = toWindows<const PrepSummary&>(
            *gui, fanout, [](StudioFanout& out, const PrepSummary& summary) { out.prepReady(summary); });
        studio.onTelemetryNoticeDue = toWindows<>(*gui, fanout, [](StudioFanout& out) { out.fireTelemetry(); });
        studio.onImportGrown = toWindows<const MediaImport&>(
            *gui, fanout, [](StudioFanout& out, const MediaImport& grown) { out.grownImports(grown); });
        // What the history offers is read here, on the studio thread, when
        // it changes; the windows get that copy.
        UndoManager& history = studio.undoManager;
        history.onChanged = [gui, fanout, &history](bool replayed) {
            gui->post([fanout, offer = history.offer(), replayed] {
                if (auto alive = fanout.lock()) alive->offerUndo(offer, replayed);
            });
        };
        // Posts the present offer at once, so undoOffer is filled without waiting for a change;
        // false keeps the replayed listeners quiet.
        history.onChanged(false);
    });
}

StudioLink::~StudioLink() = default;

void StudioLink::toStudio(Effect effect, std::function<void(Studio&)> work) {
    studioQueue_.post(
        [studio = &studio_, alive = studioAlive_, queue = &studioQueue_, effect, work = std::move(work)]() mutable {
            // Checked when the work's turn comes, since the studio may have gone after the post;
            // once the queue is closing, reads are skipped but changes still run.
            if (!alive.lock() || (effect == Effect::reads && queue->closing())) return;
            work(*studio);
        });
}

QString StudioLink::userSentence(std::exception_ptr error) { return QString::fromStdString(userMessage(error)); }

void StudioLink::report(const Failed& failed, const QString& sentence) {
    if (failed)
        failed(sentence);
    else
        Logger("windows").error(sentence.toStdString());
}

} // namespace tarnix
