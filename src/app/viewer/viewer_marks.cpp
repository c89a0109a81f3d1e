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

double ViewerController::markPoint(bool out) const {
    const std::optional<Clip> clip = clipOnScreen();
    const double now = playerTime();
    if (!clip || clip->kind == MediaKind::photo) return now;
    const std::int64_t frame = frameOf(now);
    // An out point lies at the end of the frame on screen.
    const double point = frameDuration * static_cast<double>(std::max<std::int64_t>(out ? frame + 1 : frame, 0));
    return std::min(point, clip->duration);
}

void ViewerController::syncRangeBar() {
    rangeBar->setMarks(current ? current->clip.duration : 0,
                       current ? std::optional(current->shot.range) : std::nullopt, inPoint, outPoint, hintPoints);
}

void ViewerController::markIn() {
    transcript->select(std::nullopt);
    const double point = markPoint(false);
    if (shownItem) {
        const double out = shownItem->range.range.end;
        if (onTrimShown) onTrimShown(shownItem->range.id, std::max(std::min(out - minimumTrim, point), 0.0), out);
        return;
    }
    if (!current) return;
    inPoint = point;
    if (outPoint && point >= *outPoint) outPoint.reset();
    syncRangeBar();
    updateReadout(true, playerTime());
}

void ViewerController::markOut() {
    transcript->select(std::nullopt);
    const double point = markPoint(true);
    if (shownItem) {
        const double in = shownItem->range.range.start;
        if (onTrimShown)
            onTrimShown(shownItem->range.id, in, std::min(std::max(point, in + minimumTrim), shownItem->clip.duration));
        return;
    }
    if (!current) return;
    outPoint = point;
    if (inPoint && point <= *inPoint) inPoint.reset();
    syncRangeBar();
    updateReadout(true, playerTime());
}

void ViewerController::markShot() {
    if (!current) return;
    transcript->select(std::nullopt);
    inPoint = current->shot.range.start;
    outPoint = current->shot.range.end;
    syncRangeBar();
    updateReadout(true, playerTime());
}

void ViewerController::clearMarks() {
    if (!current) return;
    transcript->select(std::nullopt);
    inPoint.reset();
    outPoint.reset();
    syncRangeBar();
    updateReadout(true, playerTime());
}

void ViewerController::setMarks(double in, double out, bool commit) {
    const std::optional<Clip> clip = clipOnScreen();
    if (!clip) return;
    const auto frameStart = [this](double seconds) {
        return frameDuration > 0 ? frameDuration * static_cast<double>(std::max<std::int64_t>(frameOf(seconds), 0))
                                 : 0.0;
    };
    in = std::max(frameStart(in), 0.0);
    out = std::min(std::max(frameStart(out), in + frameDuration), clip->duration);
    if (current) {
        transcript->select(std::nullopt);
        inPoint = in;
        outPoint = out;
        // While a bracket is dragged the bar draws its own brackets.
        if (commit) syncRangeBar();
        updateReadout(true, playerTime());
    } else if (shownItem && commit && onTrimShown) {
        onTrimShown(shownItem->range.id, in, out);
    }
}

void ViewerController::markWords(TimeRange anchor, TimeRange end, bool commit) {
    const std::optional<Clip> clip = clipOnScreen();
    if (!clip) return;
    const TimeRange range = TranscriptSelection::range(anchor, end, frameDuration, clip->duration);
    if (current) {
        inPoint = range.start;
        outPoint = range.end;
        syncRangeBar();
    } else if (shownItem && commit && onTrimShown) {
        onTrimShown(shownItem->range.id, range.start, range.end);
    }
}

std::optional<TimeRange> ViewerController::markedRange() const {
    if (!current) return std::nullopt;
    const TimeRange shot = current->shot.range;
    const double start = inPoint ? *inPoint : hintPoints ? hintPoints->start : shot.start;
    const double end = outPoint ? *outPoint : hintPoints ? hintPoints->end : shot.end;
    // The points are never swapped: backwards marks mean the whole shot.
    if (start < end) return TimeRange{start, end};
    return shot;
}

void ViewerController::goToIn() {
    const std::optional<TimeRange> range = loopRange();
    if (!range) return;
    stopWalking();
    player->pause();
    seekToFrame(frameOf(range->start));
}

void ViewerController::goToOut() {
    const std::optional<TimeRange> range = loopRange();
    if (!range) return;
    stopWalking();
    player->pause();
    // The last frame inside the range.
    seekToFrame(std::max(frameOf(range->end) - 1, frameOf(range->start)));
}

void ViewerController::rememberMarks() {
    if (!current) return;
    if (!inPoint && !outPoint)
        pendingMarks.erase(current->shot.id);
    else
        pendingMarks[current->shot.id] = Marks{inPoint, outPoint};
}

std::optional<TimeRange> ViewerController::loopRange() const {
    if (current) return markedRange();
    if (shownItem) return shownItem->range.range;
    return std::nullopt;
}

void ViewerController::flipLooping() {
    isLooping = !isLooping;
    loopToggle->isOn = isLooping;
    loopToggle->refresh();
}

void ViewerController::toggleLoop() {
    if (!isLooping) flipLooping();
    if (const std::optional<TimeRange> loop = loopRange()) seekExactly(loop->start);
    player->play();
}

void ViewerController::updateReadout(bool force, double seconds) {
    const std::optional<Clip> clip = clipOnScreen();
    if (!clip || clip->kind == MediaKind::photo) {
        if (!readout->text().isEmpty()) readout->clear();
        readoutFrame.reset();
        return;
    }
    const std::int64_t frame =
        std::isfinite(seconds) ? static_cast<std::int64_t>(std::floor(seconds / std::max(frameDuration, 0.001))) : 0;
    if (!force && readoutFrame == frame) return;
    readoutFrame = frame;

    std::optional<double> in = inPoint;
    std::optional<double> out = outPoint;
    if (shownItem && !current) {
        in = shownItem->range.range.start;
        out = shownItem->range.range.end;
    }
    const auto code = [&](double at) { return QString::fromStdString(timecodeText(*clip, at, frameDuration)); };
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

std::string ViewerController::timecodeText(const Clip& clip, double seconds, double frameDuration) {
    const double t = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    if (const std::optional<SourceTimecode>& timecode = clip.timecode; timecode && timecode->rateDen > 0) {
        const auto frames = static_cast<std::int64_t>(
            std::floor(t * static_cast<double>(timecode->rateNum) / static_cast<double>(timecode->rateDen) + 0.000001));
        return SourceTimecode::label(timecode->startFrame + frames, timecode->timebase(), timecode->dropFrame);
    }
    const double duration = std::max(frameDuration, 0.001);
    const std::int64_t rate = std::max<std::int64_t>(std::llround(1 / duration), 1);
    const auto frames = static_cast<std::int64_t>(std::floor(t / duration + 0.000001));
    const std::int64_t wholeSeconds = frames / rate;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld", static_cast<long long>(wholeSeconds / 3600),
                  static_cast<long long>((wholeSeconds / 60) % 60), static_cast<long long>(wholeSeconds % 60),
                  static_cast<long long>(frames % rate));
    return text;
}

} // namespace tarnix
