/*
 * Runs a voice note from key down to stored annotation, across the GUI thread and the studio
 * thread. The key going down fixes a target and a note number, then the dictation is started on
 * the studio, and a relay brings its updates back to the overlay. Release hands the target over
 * for storing, while discarding or a failure cancels the dictation. Two pieces of state decide
 * what a late answer may do: voiceShot says whether a note is still being dictated, and note_ says
 * which note is the latest.
 */
#include "app/viewer/voice_note_flow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <mutex>

#include "app/link/studio_link.h"
#include "app/viewer/note_flow.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_host.h"
#include "app/viewer/voice_hud.h"
#include "core/stacks/export_timeline.h"
#include "core/stacks/voice_notes.h"
#include "core/studio/studio.h"
#include "core/studio/user_message.h"
#include "media/voice_dictation.h"

namespace tarnix {

// Carries what one note's dictation hears from the studio thread to the
// overlay: the newest updates only, as a reader slower than the dictation
// needs no more, drained in one go on the GUI thread.
class VoiceNoteFlow::Relay {
public:
    Relay(VoiceNoteFlow& flow, std::uint64_t note) : flow_(&flow), note_(note) {}

    // On the studio thread.
    void take(VoiceNoteStream& stream) {
        std::lock_guard lock(mutex_);
        // Empties the stream on each call, so one call may bring several updates or none. Past the
        // limit the oldest goes first, which keeps the newest words and level.
        while (std::optional<DictationUpdate> update = stream.next()) {
            updates_.push_back(std::move(*update));
            if (updates_.size() > VoiceNoteStream::held) updates_.pop_front();
        }
        // The end is taken once, so a failure is reported once however often the stream changes
        // afterwards.
        if (stream.ended() && !ended_) {
            ended_ = true;
            if (stream.failure()) failure_ = QString::fromStdString(userMessage(stream.failure()));
        }
        // One drain is queued at a time: three calls before the GUI thread gets round to it post
        // once, and that drain takes all their updates.
        if (posted_) return;
        posted_ = true;
        // qApp outlives the flow; the flow is asked for there.
        QMetaObject::invokeMethod(
            qApp, [self = shared()] { self->drain(); }, Qt::QueuedConnection);
    }

    // Works only once listenForVoiceNote has set self_. The reference is weak because a strong one
    // would keep the relay alive for good.
    std::shared_ptr<Relay> shared() const { return self_.lock(); }
    std::weak_ptr<Relay> self_;

private:
    // On the GUI thread.
    void drain() {
        std::deque<DictationUpdate> updates;
        std::optional<QString> failure;
        {
            // The lock covers just the handover, so the dictation does not wait while labels are
            // laid out. Clearing posted_ under the same lock means that an update arriving after
            // the swap posts a drain of its own.
            std::lock_guard lock(mutex_);
            updates.swap(updates_);
            failure = std::exchange(failure_, std::nullopt);
            posted_ = false;
        }
        VoiceNoteFlow* flow = flow_.data();
        // The flow may have been destroyed, or a newer note begun, since this was queued.
        if (flow == nullptr || flow->note_ != note_) return;
        // The key is up: the overlay now shows what was kept.
        if (flow->voiceShot)
            for (const DictationUpdate& update : updates)
                flow->voiceHUD->update(QString::fromStdString(update.text), update.isFinal, update.level);
        // The overlay grows with the words.
        if (flow->voiceShot && !updates.empty()) flow->host_.overlaysChanged();
        // Passed on even when the key is already up, unlike the updates above.
        if (failure) flow->failed(note_, *failure);
    }

    QPointer<VoiceNoteFlow> flow_;
    const std::uint64_t note_;
    std::mutex mutex_;
    std::deque<DictationUpdate> updates_;
    bool ended_ = false;
    std::optional<QString> failure_;
    bool posted_ = false;
};

VoiceNoteFlow::VoiceNoteFlow(StudioLink& studio, ViewerHost& host, const ViewerController& viewer, QWidget& parent)
    : QObject(&parent), voiceHUD(new VoiceHUD(&parent)), studio_(studio), host_(host), viewer_(viewer) {
    studio.call(
        *this,
        [](Studio& studio) { return studio.adapters.dictation != nullptr && studio.adapters.dictation->isAvailable(); },
        [this](bool can) { canDictate = can; });
}

void VoiceNoteFlow::startVoiceNote() {
    // Compares with false on purpose: while the answer is unknown the optional is empty, not
    // false, and the note goes ahead.
    if (canDictate == false) return host_.say("dictation isn't available on this computer");
    const ViewerState& shown = viewer_.state;
    std::optional<Target> target;
    std::optional<ProjectID> project;
    if (shown.current()) {
        const ShotResult& result = *shown.current();
        const bool marked = shown.inPoint() || shown.outPoint();
        // Marks narrow the note to the marked range; without marks, or when they give no range, it
        // covers the whole shot.
        target = Target{result.shot.id, marked ? shown.markedRange().value_or(result.shot.range) : result.shot.range};
        project = result.clip.projectID;
    } else if (shown.shownItem()) {
        target = Target{shown.shownItem()->shot.id, shown.shownItem()->range.range};
        project = shown.shownItem()->clip.projectID;
    }
    if (!target) return host_.say("select a shot to annotate it");
    if (voiceShot) return;

    voiceShot = target;
    // From here on, answers carrying an earlier number no longer touch the overlay.
    const std::uint64_t note = ++note_;
    voiceHUD->showListening();
    host_.overlaysChanged();
    QTimer::singleShot(0, this, [this, project, note] { listenForVoiceNote(project, note); });
}

void VoiceNoteFlow::listenForVoiceNote(std::optional<ProjectID> project, std::uint64_t note) {
    // A key that came up before this ran (a quick tap) or the back key has
    // ended the note already: nothing may start a dictation no one ends.
    if (note != note_ || !voiceShot) return;
    auto relay = std::make_shared<Relay>(*this, note);
    // Has to be set before the stream can call take, which needs it to post.
    relay->self_ = relay;
    studio_.call(
        *this,
        [project, relay](Studio& studio) {
            // Another client of the studio may be dictating: its note stays.
            if (isTakingVoiceNote(studio)) return false;
            const std::shared_ptr<VoiceNoteStream> stream = tarnix::startVoiceNote(studio, project);
            // The stream shares ownership of the relay, and the relay holds the flow only through
            // a QPointer, so the flow can go while a dictation is still running.
            stream->onChange = [relay](VoiceNoteStream& changed) { relay->take(changed); };
            return true;
        },
        [this, note](bool started) {
            // Not started means that another note is being taken: the overlay closes without a
            // message and nothing is cancelled, as that dictation is not this flow's.
            if (started || note != note_) return;
            voiceShot.reset();
            hideNow();
        },
        [this, note](const QString& sentence) { failed(note, sentence); });
}

// Serves both a start that failed and a dictation that broke off. The studio is told to cancel in
// either case, and its reply needs no handling.
void VoiceNoteFlow::failed(std::uint64_t note, const QString& sentence) {
    if (note != note_) return;
    hideNow();
    host_.say(sentence);
    voiceShot.reset();
    studio_.call(
        *this, [](Studio& studio) { cancelVoiceNote(studio); }, [] {});
}

void VoiceNoteFlow::hideNow() {
    voiceHUD->pendingHide.reset();
    voiceHUD->hide();
}

bool VoiceNoteFlow::releaseVoiceKey() {
    if (!voiceShot) return false;
    // The target is copied out and voiceShot cleared at once, so updates still on their way leave
    // the overlay alone and a second release finds nothing to end.
    const Target target = *voiceShot;
    voiceShot.reset();
    QTimer::singleShot(0, this, [this, target, note = note_] { finishVoiceNote(target, note); });
    return true;
}

void VoiceNoteFlow::finishVoiceNote(Target target, std::uint64_t note) {
    studio_.call(
        *this, [target](Studio& studio) { return tarnix::finishVoiceNote(studio, target.shot, target.range); },
        [this, note](const std::optional<Annotation>& stored) {
            // A newer note may have begun while this one was being stored. The overlay then
            // belongs to that one, but the stored note is still announced and the host's notes
            // still refreshed.
            const bool latest = note == note_;
            if (!stored) {
                if (latest) voiceHUD->finish("nothing heard");
                return;
            }
            if (latest) {
                voiceHUD->finish(QString::fromStdString(stored->text));
                host_.overlaysChanged();
            }
            host_.say("noted: " + firstCharacters(stored->text, 60));
            host_.notesChanged();
        },
        [this, note](const QString& sentence) {
            if (note == note_) hideNow();
            host_.say(sentence);
        });
}

bool VoiceNoteFlow::discardVoiceNote() {
    if (!voiceShot) return false;
    // The note number stays the same here; it is the empty voiceShot that stops a pending start
    // and late updates.
    voiceShot.reset();
    hideNow();
    host_.say("note discarded");
    studio_.call(
        *this, [](Studio& studio) { cancelVoiceNote(studio); }, [] {});
    return true;
}

} // namespace tarnix
