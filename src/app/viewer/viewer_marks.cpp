// Marks on the shown result (trims of a shown select), looping of the
// marked range and the timecode readout.

#include <QLabel>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/viewer/mpv_player.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/transcript_view.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_controls.h"
#include "core/stacks/export_timeline.h"
#include "domain/editorial/transcript_selection.h"

namespace tarnix {

namespace {

// The shortest select a trim leaves.
constexpr double minimumTrim = 0.1;

} // namespace

void ViewerController::syncRangeBar() {
    rangeBar->setMarks(state.current ? state.current->clip.duration : 0,
                       state.current ? std::optional(state.current->shot.range) : std::nullopt, state.inPoint,
                       state.outPoint, state.hintPoints);
}

void ViewerController::markIn() {
    transcript->select(std::nullopt);
    const double point = state.markPoint(false, playerTime());
    if (state.shownItem) {
        const double out = state.shownItem->range.range.end;
        if (onTrimShown) onTrimShown(state.shownItem->range.id, std::max(std::min(out - minimumTrim, point), 0.0), out);
        return;
    }
    if (!state.current) return;
    state.inPoint = point;
    if (state.outPoint && point >= *state.outPoint) state.outPoint.reset();
    syncRangeBar();
    updateReadout(true, playerTime());
}

void ViewerController::markOut() {
    transcript->select(std::nullopt);
    const double point = state.markPoint(true, playerTime());
    if (state.shownItem) {
        const double in = state.shownItem->range.range.start;
        if (onTrimShown)
            onTrimShown(state.shownItem->range.id, in,
                        std::min(std::max(point, in + minimumTrim), state.shownItem->clip.duration));
        return;
    }
    if (!state.current) return;
    state.outPoint = point;
    if (state.inPoint && point <= *state.inPoint) state.inPoint.reset();
    syncRangeBar();
    updateReadout(true, playerTime());
}

void ViewerController::markShot() {
    if (!state.current) return;
    transcript->select(std::nullopt);
    state.inPoint = state.current->shot.range.start;
    state.outPoint = state.current->shot.range.end;
    syncRangeBar();
    updateReadout(true, playerTime());
}

void ViewerController::clearMarks() {
    if (!state.current) return;
    transcript->select(std::nullopt);
    state.inPoint.reset();
    state.outPoint.reset();
    syncRangeBar();
    updateReadout(true, playerTime());
}

void ViewerController::setMarks(double in, double out, bool commit) {
    const std::optional<Clip> clip = state.clipOnScreen();
    if (!clip) return;
    const auto frameStart = [this](double seconds) {
        return state.frameDuration > 0
                   ? state.frameDuration * static_cast<double>(std::max<std::int64_t>(state.frameOf(seconds), 0))
                   : 0.0;
    };
    in = std::max(frameStart(in), 0.0);
    out = std::min(std::max(frameStart(out), in + state.frameDuration), clip->duration);
    if (state.current) {
        transcript->select(std::nullopt);
        state.inPoint = in;
        state.outPoint = out;
        // While a bracket is dragged the bar draws its own brackets.
        if (commit) syncRangeBar();
        updateReadout(true, playerTime());
    } else if (state.shownItem && commit && onTrimShown) {
        onTrimShown(state.shownItem->range.id, in, out);
    }
}

void ViewerController::markWords(TimeRange anchor, TimeRange end, bool commit) {
    const std::optional<Clip> clip = state.clipOnScreen();
    if (!clip) return;
    const TimeRange range = TranscriptSelection::range(anchor, end, state.frameDuration, clip->duration);
    if (state.current) {
        state.inPoint = range.start;
        state.outPoint = range.end;
        syncRangeBar();
    } else if (state.shownItem && commit && onTrimShown) {
        onTrimShown(state.shownItem->range.id, range.start, range.end);
    }
}

void ViewerController::goToIn() {
    const std::optional<TimeRange> range = state.loopRange();
    if (!range) return;
    stopWalking();
    player->pause();
    seekToFrame(state.frameOf(range->start));
}

void ViewerController::goToOut() {
    const std::optional<TimeRange> range = state.loopRange();
    if (!range) return;
    stopWalking();
    player->pause();
    // The last frame inside the range.
    seekToFrame(std::max(state.frameOf(range->end) - 1, state.frameOf(range->start)));
}

void ViewerController::flipLooping() {
    state.isLooping = !state.isLooping;
    loopToggle->isOn = state.isLooping;
    loopToggle->refresh();
}

void ViewerController::toggleLoop() {
    if (!state.isLooping) flipLooping();
    if (const std::optional<TimeRange> loop = state.loopRange()) seekExactly(loop->start);
    player->play();
}

void ViewerController::updateReadout(bool force, double seconds) {
    const std::optional<Clip> clip = state.clipOnScreen();
    if (!clip || clip->kind == MediaKind::photo) {
        if (!readout->text().isEmpty()) readout->clear();
        state.loads.readoutFrame.reset();
        return;
    }
    const std::int64_t frame =
        std::isfinite(seconds) ? static_cast<std::int64_t>(std::floor(seconds / std::max(state.frameDuration, 0.001)))
                               : 0;
    if (!force && state.loads.readoutFrame == frame) return;
    state.loads.readoutFrame = frame;

    std::optional<double> in = state.inPoint;
    std::optional<double> out = state.outPoint;
    if (state.shownItem && !state.current) {
        in = state.shownItem->range.range.start;
        out = state.shownItem->range.range.end;
    }
    const auto code = [&](double at) { return QString::fromStdString(timecodeText(*clip, at, state.frameDuration)); };
    const QString now = code(seconds);
    QString marks;
    if (in || out) marks = "[" + (in ? code(*in) : QString()) + "–" + (out ? code(*out) : QString()) + "]";
    readout->setText(marks.isEmpty() ? now : now + "  " + marks);
    QStringList spoken{now};
    if (in) spoken << "in " + code(*in);
    if (out) spoken << "out " + code(*out);
    rangeBar->setAccessibilityValue(spoken.join(", "));
    readout->setToolTip(spoken.join(", "));
}

} // namespace tarnix
