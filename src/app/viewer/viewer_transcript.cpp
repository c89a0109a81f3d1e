// The viewer's transcript, the selects of the drawer shown in it, the way
// back to a select's source shot and the frame on screen.

#include <QBoxLayout>
#include <QLayoutItem>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/kit/chip.h"
#include "app/kit/status_line.h"
#include "app/kit/theme.h"
#include "app/link/studio_link.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/player_view.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/title_strip.h"
#include "app/viewer/transcript_view.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_controls.h"
#include "app/viewer/viewer_host.h"
#include "core/footage/clip_pictures.h"
#include "core/footage/existing_footage.h"
#include "core/indexing/failed_clips.h"
#include "core/stacks/stack_item.h"
#include "domain/base/dropped_failure.h"

namespace tarnix {

namespace {

// A clip's words as read, with what the pane says when there are none:
// until the clip's speech stage has ended its silence is not yet known.
struct HeardWords {
    std::vector<TranscriptSegment> segments;
    QString emptyText;
};

// A speech stage that failed heard nothing: its silence is not known, and
// the failure says why.
QString unheardText(Studio& studio, const Clip& clip) {
    QString said = "The speech in this clip couldn't be heard.";
    for (const ClipFailure& failure : failedClips(studio, clip.projectID))
        if (failure.clip.id == clip.id) said += " " + QString::fromStdString(failure.reason);
    return said;
}

QString emptyTranscriptText(Studio& studio, const Clip& clip) {
    // Photos are never listened to.
    if (clip.kind == MediaKind::photo) return "No speech in this clip";
    switch (clip.audioState) {
    case IndexState::indexed:
        return "No speech in this clip";
    case IndexState::failed:
        return unheardText(studio, clip);
    case IndexState::indexing:
        return "Listening to this clip\u2026";
    case IndexState::pending:
        // Queued, or waiting for its file or for room on the disk: nothing
        // is heard yet.
        break;
    }
    return {};
}

HeardWords heardWords(Studio& studio, ClipID id) {
    HeardWords heard{tarnix::transcript(studio, id), "No speech in this clip"};
    if (heard.segments.empty())
        dropFailure("read a clip's speech stage",
                    [&] { heard.emptyText = emptyTranscriptText(studio, existingClip(studio, id)); });
    return heard;
}

QString lengthText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::max(seconds, 0.0));
    return QString::fromUtf8(text);
}

} // namespace

void ViewerController::writeTitle(const Clip& clip, const TimeRange& select) {
    views.strip->setTitle(displayName(clip), QString::fromStdString(formatDuration(select.start)) + "–" +
                                                 QString::fromStdString(formatDuration(select.end)) + " · " +
                                                 lengthText(select.end - select.start));
}

void ViewerController::loadTranscript(const std::optional<Clip>& clip) {
    // A load of the clip asked for again goes on: cancelling it would leave
    // the pane empty for good.
    if (clip && state.loads().transcriptClip == clip->id) return;
    const std::uint64_t task = state.startTranscriptLoad(clip ? std::optional<ClipID>(clip->id) : std::nullopt);
    views.transcript->load({}, {}, "");
    if (!clip) return;
    const ClipID id = clip->id;
    const auto apply = [this, task, id](HeardWords heard) {
        if (task != state.loads().transcriptTask || state.loads().transcriptClip != id) return;
        showTranscript(std::move(heard.segments), heard.emptyText);
    };
    // A transcript that cannot be read reads as no speech.
    studio.call(
        *this, [id](Studio& studio) { return heardWords(studio, id); }, apply,
        [apply](const QString&) {
            apply({{}, "No speech in this clip"});
        });
}

void ViewerController::showTranscript(std::vector<TranscriptSegment> segments, const QString& emptyText) {
    views.transcript->load(segments, state.loads().queryWords, emptyText);
    state.transcriptShown(std::move(segments));
    if (!views.transcript->revealedPending) views.transcript->reveal(transport.playerTime());
    restoreStageDivider();
}

void ViewerController::rereadTranscript() {
    const std::optional<ClipID> shown = state.loads().transcriptClip;
    if (!shown) return;
    const ClipID id = *shown;
    const std::uint64_t task = state.loads().transcriptTask;
    // A load started since answers for itself; a failed read leaves what
    // is shown.
    studio.call(
        *this, [id](Studio& studio) { return heardWords(studio, id); },
        [this, task, id](HeardWords heard) {
            if (task != state.loads().transcriptTask || state.loads().transcriptClip != id) return;
            // The same words keep the pane, its selection and its scroll;
            // a silence that became known, or listening that began, is told.
            if (state.loads().transcript == heard.segments &&
                (!heard.segments.empty() || views.transcript->empty->status() == heard.emptyText))
                return;
            showTranscript(std::move(heard.segments), heard.emptyText);
        },
        [](const QString&) {});
}

void ViewerController::reloadTranscript() {
    const std::optional<ClipID> taken = state.loads().transcriptClip;
    state.forgetTranscript();
    if (!taken) return;
    std::optional<Clip> clip;
    if (state.current())
        clip = state.current()->clip;
    else if (state.shownItem())
        clip = state.shownItem()->clip;
    else
        for (const PreviewItem& item : state.preview().items)
            if (item.clip.id == *taken) {
                clip = item.clip;
                break;
            }
    if (!clip) return;
    loadTranscript(clip);
}

void ViewerController::showStackItem(const Range& range, const Clip& clip, const Shot& shot) {
    const double in = range.range.start;
    const double out = range.range.end;
    endStackPreview();
    if (!state.stepping()) {
        alternates.reload(shot.id, range.range, {});
        state.setSwapTarget(range.id);
    }
    // Asked before anything changes.
    const bool sameClip = (state.shownItem() && state.shownItem()->clip.id == clip.id) ||
                          (state.current() && state.current()->clip.id == clip.id);
    const bool sameItem = state.shownItem() && state.shownItem()->range.id == range.id;

    state.showSelect(StackItem{range, clip, shot});
    views.transcript->select(std::nullopt);

    writeTitle(clip, range.range);
    labels.show({});
    views.sourceChip->show();
    views.rangeBar->setMarks(clip.duration, shot.range, in, out, std::nullopt);
    views.rangeBar->setHit(std::nullopt);
    views.rangeBar->setMoments({});
    marks.updateReadout(true, in);
    views.placeholder->hide();
    loadNotes(shot.id);
    loadTags(clip.id);
    loadTranscript(clip);
    views.transcript->reveal(in);

    QPointer<ViewerController> self(this);
    const RangeID id = range.id;
    const auto stillShown = [self, id] {
        return self && self->state.shownItem() && self->state.shownItem()->range.id == id;
    };
    if (sameClip && player->item()) {
        player->pause();
        const double now = transport.playerTime();
        if (sameItem && now >= in - 0.01 && now <= out + 0.01) return;
        transport.dropScrub();
        player->seek(in, [self, stillShown, in] {
            if (stillShown()) self->views.transcript->reveal(in);
        });
        return;
    }
    stageClip(clip, shot, stillShown, in, [self, stillShown, in](StageOutcome outcome) {
        if (outcome != StageOutcome::playing || !stillShown()) return;
        self->views.transcript->reveal(in);
        self->player->pause();
    });
}

void ViewerController::goToSourceShot() {
    if (state.shownItem()) host_.revealSource(*state.shownItem());
}

std::optional<ViewerController::FrameImage> ViewerController::currentFrameImage() const {
    if (!views.playerView->isVisible() || !player->hasVideo()) return std::nullopt;
    QImage frame = player->grabFrame();
    if (frame.isNull()) return std::nullopt;
    if (!videoTransform.isIdentity()) frame = frame.transformed(videoTransform);
    return FrameImage{
        QRect(views.playerView->mapTo(views.playerView->window(), QPoint(0, 0)), views.playerView->size()), frame};
}

} // namespace tarnix
