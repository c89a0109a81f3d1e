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
#include "core/stacks/stack_item.h"

namespace tarnix {

namespace {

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
    const auto apply = [this, task, id](std::vector<TranscriptSegment> segments) {
        if (task != state.loads().transcriptTask || state.loads().transcriptClip != id) return;
        showTranscript(std::move(segments));
    };
    // A transcript that cannot be read reads as no speech.
    studio.call(
        *this, [id](Studio& studio) { return tarnix::transcript(studio, id); }, apply,
        [apply](const QString&) { apply({}); });
}

void ViewerController::showTranscript(std::vector<TranscriptSegment> segments) {
    views.transcript->load(segments, state.loads().queryWords, "No speech in this clip");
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
        *this, [id](Studio& studio) { return tarnix::transcript(studio, id); },
        [this, task, id](std::vector<TranscriptSegment> segments) {
            if (task != state.loads().transcriptTask || state.loads().transcriptClip != id ||
                state.loads().transcript == segments)
                return;
            showTranscript(std::move(segments));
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
