// Showing a result in the viewer, and the height of its stage.

#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/kit/chip.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "app/viewer/media_backdrop.h"
#include "app/viewer/mpv_player.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/title_strip.h"
#include "app/viewer/transcript_view.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_controls.h"
#include "app/viewer/viewer_host.h"
#include "core/stacks/export_timeline.h"

namespace tarnix {

namespace {

QString trimmed(const std::string& text) { return QString::fromStdString(text).trimmed(); }

} // namespace

// Only the last extension goes: "A001.take2.mov" becomes "A001.take2".
QString ViewerController::displayName(const Clip& clip) {
    return QString::fromStdString(std::filesystem::path(clip.filename).stem().string());
}

void ViewerController::showResult(const std::optional<ShotResult>& result, const std::optional<TimeRange>& range) {
    endStackPreview();
    // While the viewer steps between takes the list of alternates is left as it is; otherwise each
    // step would rebuild it around the take just stepped to.
    if (!state.stepping()) {
        std::vector<ShotID> takes;
        if (result)
            for (const ShotResult& take : result->takes) takes.push_back(take.shot.id);
        alternates.reload(result ? std::optional(result->shot.id) : std::nullopt,
                          result ? result->hitRange : std::nullopt, std::move(takes));
    }
    views.sourceChip->hide();

    // The same shot in a new answer that found it at another moment, as a
    // search after the unfiltered grid does, is shown at that moment, as a
    // new shot would be. The same answer again leaves playback alone.
    const bool movedHit = sameShot(state.current(), result) && !range && state.current()->hitTime != result->hitTime;
    // movedHit has to be worked out before this call, as it compares the new hit with the one the
    // state still holds. A hit going from 4.0 to 9.5 without a range counts as moved; with a range
    // it does not, and the range's start is used.
    const bool same = state.takeResult(result, range);
    if (!result) marks.updateReadout(true, 0);
    if (!same && !range) views.transcript->select(std::nullopt);
    if (same) return showAgain(*result, range, movedHit);

    // showNothing does not let go of the file itself, so it happens here for both paths. stageClip
    // calls releaseFile again, which then finds nothing to stop.
    releaseFile();
    player->pause();
    if (result)
        showNewResult(*result, range);
    else
        showNothing();
}

// The clip stays staged and its tags and notes are not read again. A given range and a moved hit
// exclude each other, so at most one of the two seeks runs; with neither, only the range bar is
// refreshed and playback goes on.
void ViewerController::showAgain(const ShotResult& result, const std::optional<TimeRange>& range, bool movedHit) {
    refreshRangeBar(result.clip.duration, result.shot);
    if (range) transport.seekExactly(range->start);
    if (!movedHit) return;
    views.rangeBar->setHit(result.hitTime);
    views.rangeBar->setMoments(result.moments);
    player->pause();
    transport.seekExactly(result.hitTime);
    marks.updateReadout(true, result.hitTime);
    views.transcript->reveal(result.hitTime);
}

void ViewerController::showNothing() {
    player->removeItem();
    views.strip->setTitle({}, {});
    views.rangeBar->setMarks(0, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    views.rangeBar->setHit(std::nullopt);
    views.rangeBar->setMoments({});
    views.placeholder->show();
    views.loopToggle->hide();
    views.volumeControl->hide();
    views.rangeBar->hide();
    views.backdrop->hideBackdrop();
    state.unstage();
    labels.show({});
    // Empty loads rather than plain clearing: each takes a new load number, so replies for the
    // last result are dropped.
    loadNotes(std::nullopt);
    loadTags(std::nullopt);
    loadTranscript(std::nullopt);
}

void ViewerController::showNewResult(const ShotResult& result, const std::optional<TimeRange>& range) {
    views.placeholder->hide();
    clearBackdrop();
    writeTitle(result);
    labels.show(result.labels);
    refreshRangeBar(result.clip.duration, result.shot);
    views.rangeBar->setHit(result.hitTime);
    views.rangeBar->setMoments(result.moments);
    marks.updateReadout(true, result.hitTime);
    loadNotes(result.shot.id);
    loadTags(result.clip.id);
    loadTranscript(result.clip);
    // The range wins over the hit: with a hit at 12.0 and a range from 10 to 15, playback starts
    // at 10 while the bar still marks 12.0.
    const double start = range ? range->start : result.hitTime;
    views.transcript->reveal(start);
    const ShotID shot = result.shot.id;
    // Staging ends in a later callback, when the viewer may be gone, so the callbacks hold a
    // guarded pointer and test it before use.
    QPointer<ViewerController> self(this);
    stageClip(
        result.clip, result.shot,
        [self, shot] { return self && self->state.current() && self->state.current()->shot.id == shot; }, start,
        [self, start, shot](StageOutcome outcome) {
            if (!self || outcome == StageOutcome::superseded) return;
            if (outcome == StageOutcome::playing) self->views.transcript->reveal(start);
            // The state learns that the shot is ready before the host does, so a host that asks
            // the viewer in turn finds it up to date.
            self->state.stagedShotReady(shot);
            self->host_.shotReady(shot);
        });
}

// The marks come from the state, not from the caller, so this has to run after takeResult has
// settled them.
void ViewerController::refreshRangeBar(double duration, const Shot& shot) {
    views.rangeBar->setMarks(duration, shot.range, state.inPoint(), state.outPoint(), state.hintPoints());
}

void ViewerController::writeTitle(const ShotResult& result) {
    const Clip& clip = result.clip;
    QStringList facts;
    if (clip.kind == MediaKind::photo) {
        facts << QString("%1×%2").arg(clip.width).arg(clip.height);
    } else {
        facts << QString::fromStdString(formatDuration(result.shot.range.start));
        char length[32];
        // A range that ends before it starts reads as "0.0 s"; one from 65.0 to 68.4 reads as "3.4
        // s".
        std::snprintf(length, sizeof length, "%.1f s", std::max(result.shot.range.duration(), 0.0));
        facts << QString::fromUtf8(length);
    }
    if (clip.cameraModel) facts << trimmed(*clip.cameraModel);
    if (!result.why.empty()) facts << trimmed(result.why.front());
    // An empty QString equals a null one, so this also drops a camera model or reason that was
    // only spaces and would leave a bare separator.
    facts.removeAll(QString());
    views.strip->setTitle(displayName(clip), facts.join(" · "));
}

void ViewerController::clearBackdrop() { views.backdrop->hideBackdrop(); }

void ViewerController::releaseFile() {
    if (scoped && scoped->scoped) scoped->stop();
    scoped.reset();
}

void ViewerController::rememberStageHeight() {
    // Only a drag by hand is remembered: sizes set by restoreStageDivider, or by a window being
    // resized, must not replace the stored height.
    if (stageSplit->count() != 2 || isRestoringDivider || !stageSplit->isDraggingDivider) return;
    if (views.stage->height() > 151)
        userDefaults()->setValue("viewerStageHeight", static_cast<double>(views.stage->height()));
}

void ViewerController::restoreStageDivider() {
    const int high = stageSplit->height();
    if (high <= 225) return;
    bool isNumber = false;
    const double value = userDefaults()->value("viewerStageHeight").toDouble(&isNumber);
    // A stored value counts only if it is a finite number above 151, the same limit
    // rememberStageHeight keeps when storing.
    const std::optional<double> stored =
        isNumber && std::isfinite(value) && value > 151 ? std::optional<double>(value) : std::nullopt;
    // Without a stored height the stage gets a 16:9 picture of the full width plus 70. At width
    // 960 that is 610; in a split 640 high with transcript words, room is 536 and the stage gets
    // 536. The floor of 150 wins over the room.
    const double wanted = stored.value_or(stageSplit->width() * 9.0 / 16.0 + 70);
    const double room = high - (views.transcript->words.empty() ? 40 : 104);
    const int target = static_cast<int>(std::lround(std::max(std::min(room, wanted), 150.0)));
    if (std::abs(views.stage->height() - target) <= 1) return;
    // Raised around setSizes so that rememberStageHeight, if called from the change, stores
    // nothing.
    isRestoringDivider = true;
    stageSplit->setSizes({target, std::max(0, high - target - stageSplit->handleWidth())});
    isRestoringDivider = false;
    if (!stored) appliedDefaultDivider = true;
}

} // namespace tarnix
