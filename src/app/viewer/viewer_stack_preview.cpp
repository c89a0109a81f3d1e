// The viewer's side of a stack preview: the selects one after another, each
// from its in to its out, with the progress and the end told to the drawer.

#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/kit/chip.h"
#include "app/kit/theme.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/title_strip.h"
#include "app/viewer/transcript_view.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_host.h"

namespace tarnix {

// Callbacks of seeking, staging and holding ask this before acting, as the preview may have ended
// or moved to another select since they were set up.
bool ViewerController::isCurrentPreviewItem(int index) const {
    return state.isPreviewing() && state.preview().index == index;
}

void ViewerController::startStackPreview(std::vector<PreviewItem> items, int index) {
    // The negative case is tested first, so the cast is sound; an empty list fails the second test
    // for every index.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
    state.startPreviewing(std::move(items), index);
    views.transcript->select(std::nullopt);
    playPreviewItem(0);
}

// Plays the select the state points at, from the offset in seconds after its in. Watches and holds
// of the select before are dropped first, so they can't advance this one. An index past the last
// select ends the preview, which is how it finishes after the last advance.
void ViewerController::playPreviewItem(double offset) {
    stopStackPreview();
    if (!state.isPreviewing() || state.preview().index < 0 ||
        static_cast<std::size_t>(state.preview().index) >= state.preview().items.size())
        return endStackPreview();
    const int index = state.preview().index;
    // A copy, since the callbacks below run later, when the state's list may have been replaced.
    const PreviewItem item = state.preview().items[static_cast<std::size_t>(index)];

    char length[32];
    std::snprintf(length, sizeof length, "%.1f s", std::max(item.range.duration(), 0.0));
    views.strip->setTitle(QString("Preview %1/%2").arg(index + 1).arg(state.preview().items.size()),
                          QStringList{displayName(item.clip), QString::fromStdString(formatDuration(item.range.start)),
                                      QString::fromUtf8(length)}
                              .join(" · "));
    labels.show({});
    views.sourceChip->hide();
    views.rangeBar->setMarks(item.clip.duration, item.range, std::nullopt, std::nullopt, std::nullopt);
    views.rangeBar->setHit(std::nullopt);
    views.rangeBar->setMoments({});
    views.placeholder->hide();
    loadTranscript(item.clip);

    // For a select from 20 to 26 and an offset of 2.5 this is 22.5, and a hold would last the
    // remaining 3.5 seconds.
    const double start = item.range.start + offset;
    QPointer<ViewerController> self(this);
    // A select from the clip already staged for the preview needs only a seek, which spares
    // loading the file again.
    if (state.preview().clip == item.clip.id && player->item()) {
        if (!isCurrentPreviewItem(index)) return;
        transport.dropScrub();
        player->seek(start, [self, index, item, offset] {
            if (self && self->isCurrentPreviewItem(index)) self->armPreviewItem(index, item, offset);
        });
        return;
    }
    // Cleared until staging is done, so a select started in between stages its clip rather than
    // seeking in one that isn't ready.
    state.setPreviewClip(std::nullopt);
    stageClip(
        item.clip, item.shot, [self, index] { return self && self->isCurrentPreviewItem(index); }, start,
        [self, index, item, offset, start](StageOutcome outcome) {
            if (!self || outcome == StageOutcome::superseded) return;
            self->state.setPreviewClip(item.clip.id);
            // Nothing plays for a photo or a clip without any source, so a timer stands in for the
            // player and advances when the select's time is up.
            if (outcome == StageOutcome::shown) {
                self->holdPreviewItem(
                    [self, index] {
                        if (self) self->advancePreview(index);
                    },
                    start, item.range.duration() - offset);
                return;
            }
            if (self->isCurrentPreviewItem(index)) self->armPreviewItem(index, item, offset);
        });
}

void ViewerController::armPreviewItem(int index, const PreviewItem& item, double offset) {
    const double start = item.range.start + offset;
    // Half a frame before the out point, or before the clip's end.
    const double boundary = std::min(item.clip.duration, item.range.end) - 0.5 * state.frameDuration();
    // At 25 frames a second a select ending at 26 has its boundary at 25.98; if the clip ends at
    // 25.5 it is 25.48. A boundary at or before the start could not be crossed by playing, so it
    // isn't watched and the last line advances at once.
    if (boundary > start) state.watchPreviewBoundary({index, boundary});
    if (player->item()) state.watchPreviewEnd(index);
    player->play();
    if (boundary <= start) advancePreview(index);
}

void ViewerController::advancePreview(int index) {
    // The index has moved on after the first call, so a second signal for the same select does
    // nothing and no select is skipped.
    if (!isCurrentPreviewItem(index)) return;
    state.nextPreviewItem();
    playPreviewItem(0);
}

void ViewerController::holdPreviewItem(std::function<void()> advance, double start, double remaining) {
    // The base is the preview's time at the start of the hold: if the selects before take 4
    // seconds and this one starts 2.5 in, progress runs on from 6.5.
    double base = state.previewBefore(state.preview().index);
    if (static_cast<std::size_t>(state.preview().index) < state.preview().items.size())
        base += start - state.preview().items[static_cast<std::size_t>(state.preview().index)].range.start;
    const int index = state.preview().index;
    holdClock_.start();
    holdStep_ = [this, advance = std::move(advance), start, remaining, base, index] {
        // Capped at the time remaining, so a late tick still reports exactly the select's end and
        // paints no frame past it.
        const double elapsed = std::min(static_cast<double>(holdClock_.nsecsElapsed()) / 1e9, remaining);
        host_.previewProgressed(base + elapsed, index);
        paintOfflineFrame(start + elapsed);
        if (elapsed < remaining) return;
        // The hold is cleared before advance runs, because advance may start the next select's
        // hold, and clearing afterwards would wipe out that new step.
        previewHold->stop();
        holdStep_ = {};
        advance();
    };
    previewHold->start();
    // A step may end the hold, which lets go of the step itself.
    const std::function<void()> step = holdStep_;
    // The first step runs at once, so progress and picture don't wait for the timer.
    step();
}

void ViewerController::seekPreview(double elapsed) {
    if (!state.isPreviewing() || state.preview().items.empty()) return;
    const auto [chosen, offset] = state.previewAt(elapsed);
    // A held select is started again even if it is the chosen one, as its clock and remaining time
    // are fixed when the hold begins. Within a playing select a seek is enough, and its boundary
    // still stands.
    if (chosen != state.preview().index || previewHold->isActive()) {
        state.movePreviewTo(chosen);
        playPreviewItem(offset);
        return;
    }
    transport.seekExactly(state.preview().items[static_cast<std::size_t>(chosen)].range.start + offset);
}

// Ends the watching and holding of one select but not the preview itself; the index and list stay
// as they are.
void ViewerController::stopStackPreview() {
    state.stopWatchingPreview();
    previewHold->stop();
    holdStep_ = {};
}

void ViewerController::endStackPreview() {
    // Makes the call harmless outside a preview, so showResult can make it every time and the host
    // hears of an end only when there was one.
    if (!state.isPreviewing()) return;
    // The select the viewer is left on, the last one past the end.
    const auto& items = state.preview().items;
    std::optional<PreviewItem> left;
    // Copied before stopPreviewing, as items refers into the state. The index is clamped: 3 of
    // three selects gives the last one, and a negative index the first.
    if (!items.empty())
        left = items[std::min(static_cast<std::size_t>(std::max(state.preview().index, 0)), items.size() - 1)];
    state.stopPreviewing();
    stopStackPreview();
    player->pause();
    // The title line no longer counts the preview's selects; it names the
    // select on screen until something else is shown.
    if (left)
        writeTitle(left->clip, left->range);
    else
        views.strip->setTitle({}, {});
    // Told last, when the state, player and title have settled, so the host may show something
    // else from here.
    host_.previewEnded();
}

} // namespace tarnix
