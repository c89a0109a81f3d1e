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
#include "core/footage/clip_pictures.h"
#include "core/stacks/stack_item.h"

namespace tarnix {

namespace {

QString displayName(const Clip& clip) {
    return QString::fromStdString(std::filesystem::path(clip.filename).stem().string());
}

QString lengthText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::max(seconds, 0.0));
    return QString::fromUtf8(text);
}

} // namespace

void ViewerController::loadTranscript(const std::optional<Clip>& clip) {
    // A load of the clip asked for again goes on: cancelling it would leave
    // the pane empty for good.
    if (clip && state.loads.transcriptClip == clip->id) return;
    ++state.loads.transcriptTask;
    if (!clip) {
        state.loads.transcriptClip.reset();
        transcript->load({}, {}, "");
        return;
    }
    state.loads.transcriptClip = clip->id;
    transcript->load({}, {}, "");
    const std::uint64_t task = state.loads.transcriptTask;
    const ClipID id = clip->id;
    const auto apply = [this, task, id](const std::vector<TranscriptSegment>& segments) {
        if (task != state.loads.transcriptTask || state.loads.transcriptClip != id) return;
        transcript->load(segments, state.loads.queryWords, "No speech in this clip");
        if (!transcript->revealedPending) transcript->reveal(playerTime());
        restoreStageDivider();
    };
    // A transcript that cannot be read reads as no speech.
    studio.call(
        *this, [id](Studio& studio) { return tarnix::transcript(studio, id); }, apply,
        [apply](const QString&) { apply({}); });
}

void ViewerController::reloadTranscript() {
    const std::optional<ClipID> taken = state.loads.transcriptClip;
    state.loads.transcriptClip.reset();
    if (!taken) return;
    std::optional<Clip> clip;
    if (state.current)
        clip = state.current->clip;
    else if (state.shownItem)
        clip = state.shownItem->clip;
    else
        for (const PreviewItem& item : state.preview.items)
            if (item.clip.id == *taken) {
                clip = item.clip;
                break;
            }
    if (!clip) return;
    loadTranscript(clip);
}

void ViewerController::clearLabels() {
    while (QLayoutItem* item = labelChips->stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void ViewerController::showStackItem(const Range& range, const Clip& clip, const Shot& shot) {
    const double in = range.range.start;
    const double out = range.range.end;
    endStackPreview();
    if (!state.stepping) {
        reloadAlternates(shot.id, range.range, {});
        state.swapTarget = range.id;
    }
    // Asked before anything changes.
    const bool sameClip = (state.shownItem && state.shownItem->clip.id == clip.id) ||
                          (state.current && state.current->clip.id == clip.id);
    const bool sameItem = state.shownItem && state.shownItem->range.id == range.id;

    state.rememberMarks();
    state.shownItem = std::make_shared<const StackItem>(StackItem{range, clip, shot});
    state.current.reset();
    state.inPoint.reset();
    state.outPoint.reset();
    state.hintPoints.reset();
    transcript->select(std::nullopt);

    strip->setTitle(displayName(clip), QString::fromStdString(formatDuration(in)) + "–" +
                                           QString::fromStdString(formatDuration(out)) + " · " + lengthText(out - in));
    showLabels({});
    sourceChip->show();
    rangeBar->setMarks(clip.duration, shot.range, in, out, std::nullopt);
    rangeBar->setHit(std::nullopt);
    rangeBar->setMoments({});
    updateReadout(true, in);
    placeholder->hide();
    loadNotes(shot.id);
    loadTags(clip.id);
    loadTranscript(clip);
    transcript->reveal(in);

    QPointer<ViewerController> self(this);
    const RangeID id = range.id;
    const auto stillShown = [self, id] {
        return self && self->state.shownItem && self->state.shownItem->range.id == id;
    };
    if (sameClip && player->item()) {
        player->pause();
        const double now = playerTime();
        if (sameItem && now >= in - 0.01 && now <= out + 0.01) return;
        state.transport.pendingScrub.reset();
        player->seek(in, [self, stillShown, in] {
            if (stillShown()) self->transcript->reveal(in);
        });
        return;
    }
    stageClip(clip, shot, stillShown, in, [self, stillShown, in](StageOutcome outcome) {
        if (outcome != StageOutcome::playing || !stillShown()) return;
        self->transcript->reveal(in);
        self->player->pause();
    });
}

void ViewerController::goToSourceShot() {
    if (state.shownItem && onRevealSource) onRevealSource(*state.shownItem);
}

std::optional<ViewerController::FrameImage> ViewerController::currentFrameImage() const {
    if (!playerView->isVisible() || !player->hasVideo()) return std::nullopt;
    QImage frame = player->grabFrame();
    if (frame.isNull()) return std::nullopt;
    if (!videoTransform.isIdentity()) frame = frame.transformed(videoTransform);
    return FrameImage{QRect(playerView->mapTo(playerView->window(), QPoint(0, 0)), playerView->size()), frame};
}

} // namespace tarnix
