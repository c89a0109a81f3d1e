// Marks on the shown result (trims of a shown select), looping of the
// marked range and the timecode readout.

#include "app/viewer/viewer_marks.h"

#include <QLayout>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "app/viewer/mpv_player.h"
#include "app/viewer/range_bar.h"
#include "app/viewer/transcript_view.h"
#include "app/viewer/viewer_controls.h"
#include "app/viewer/viewer_host.h"
#include "app/viewer/viewer_state.h"
#include "app/viewer/viewer_transport.h"
#include "app/viewer/viewer_views.h"
#include "domain/editorial/transcript_selection.h"

namespace tarnix {

ViewerMarks::ViewerMarks(ViewerState& state, const ViewerViews& views, ViewerTransport& transport, MpvPlayer& player,
                         ViewerHost& host)
    : state_(state), views_(views), transport_(transport), player_(player), host_(host) {}

// With no result on screen the bar gets a length of 0 and no shot range.
void ViewerMarks::syncRangeBar() {
    views_.rangeBar->setMarks(state_.current() ? state_.current()->clip.duration : 0,
                              state_.current() ? std::optional(state_.current()->shot.range) : std::nullopt,
                              state_.inPoint(), state_.outPoint(), state_.hintPoints());
}

void ViewerMarks::showMarks() {
    syncRangeBar();
    // Forced, because a mark can change while the playhead stays on the same frame, and
    // updateReadout would otherwise skip the redraw.
    updateReadout(true, transport_.playerTime());
}

// A shown select comes before a result: its trim goes to the host to be stored and the state's
// marks stay untouched. Only for a result does the point become a mark in the state. The
// transcript's selection is cleared either way.
void ViewerMarks::markIn() {
    views_.transcript->select(std::nullopt);
    const double point = state_.markPoint(false, transport_.playerTime());
    if (state_.shownItem()) {
        const TimeRange trim = trimmedSelect(*state_.shownItem(), false, point);
        host_.trimShown(state_.shownItem()->range.id, trim.start, trim.end);
        return;
    }
    if (!state_.current()) return;
    state_.markIn(point);
    showMarks();
}

// The mirror of markIn: true picks the out side, both for the mark point and for the trimmed end
// of a select.
void ViewerMarks::markOut() {
    views_.transcript->select(std::nullopt);
    const double point = state_.markPoint(true, transport_.playerTime());
    if (state_.shownItem()) {
        const TimeRange trim = trimmedSelect(*state_.shownItem(), true, point);
        host_.trimShown(state_.shownItem()->range.id, trim.start, trim.end);
        return;
    }
    if (!state_.current()) return;
    state_.markOut(point);
    showMarks();
}

// Needs a result on screen; for a shown select it does nothing, not even to the transcript's
// selection.
void ViewerMarks::markShot() {
    if (!state_.current()) return;
    views_.transcript->select(std::nullopt);
    state_.setMarks(state_.current()->shot.range.start, state_.current()->shot.range.end);
    showMarks();
}

void ViewerMarks::clearMarks() {
    if (!state_.current()) return;
    views_.transcript->select(std::nullopt);
    state_.clearMarks();
    showMarks();
}

void ViewerMarks::setMarks(double in, double out, bool commit) {
    const std::optional<Clip> clip = state_.clipOnScreen();
    if (!clip) return;
    // Moves a time to the start of its frame: frame 26 at 0.04 s a frame gives 1.04 s. Frames
    // before the first count as 0, and an unknown frame duration gives 0.
    const auto frameStart = [this](double seconds) {
        return state_.frameDuration() > 0
                   ? state_.frameDuration() * static_cast<double>(std::max<std::int64_t>(state_.frameOf(seconds), 0))
                   : 0.0;
    };
    in = std::max(frameStart(in), 0.0);
    // Out is kept at least one frame after in, then held to the clip's length, which has the last
    // word. With 0.04 s frames, in at 2.0 and out at 1.5 gives out at 2.04.
    out = std::min(std::max(frameStart(out), in + state_.frameDuration()), clip->duration);
    if (state_.current()) {
        views_.transcript->select(std::nullopt);
        state_.setMarks(in, out);
        // While a bracket is dragged the bar draws its own brackets.
        if (commit) syncRangeBar();
        updateReadout(true, transport_.playerTime());
    } else if (state_.shownItem() && commit) {
        // A select is stored only on commit; the calls before that change nothing for it.
        host_.trimShown(state_.shownItem()->range.id, in, out);
    }
}

// Sets marks from the span between two word ranges. Unlike setMarks it leaves the transcript's
// selection standing, and for a result it updates the bar on every call, committed or not.
void ViewerMarks::markWords(TimeRange anchor, TimeRange end, bool commit) {
    const std::optional<Clip> clip = state_.clipOnScreen();
    if (!clip) return;
    const TimeRange range = TranscriptSelection::range(anchor, end, state_.frameDuration(), clip->duration);
    if (state_.current()) {
        state_.setMarks(range.start, range.end);
        syncRangeBar();
    } else if (state_.shownItem() && commit) {
        host_.trimShown(state_.shownItem()->range.id, range.start, range.end);
    }
}

void ViewerMarks::goToIn() {
    const std::optional<TimeRange> range = state_.loopRange();
    if (!range) return;
    // Walking and playback are stopped before the seek, so that neither carries the playhead off
    // the frame.
    transport_.stopWalking();
    player_.pause();
    transport_.seekToFrame(state_.frameOf(range->start));
}

void ViewerMarks::goToOut() {
    const std::optional<TimeRange> range = state_.loopRange();
    if (!range) return;
    transport_.stopWalking();
    player_.pause();
    // The last frame inside the range.
    transport_.seekToFrame(std::max(state_.frameOf(range->end) - 1, state_.frameOf(range->start)));
}

void ViewerMarks::flipLooping() {
    if (state_.isLooping())
        state_.stopLooping();
    else
        state_.startLooping();
    // Read back from the state, so the button shows what the state holds.
    views_.loopToggle->isOn = state_.isLooping();
    views_.loopToggle->refresh();
}

// Only ever switches looping on. When it is on already, this starts the range over, and with no
// range it plays from where the player is.
void ViewerMarks::toggleLoop() {
    if (!state_.isLooping()) flipLooping();
    if (const std::optional<TimeRange> loop = state_.loopRange()) transport_.seekExactly(loop->start);
    player_.play();
}

void ViewerMarks::updateReadout(bool force, double seconds) {
    ElidedLabel& readout = *views_.readout;
    const std::optional<Clip> clip = state_.clipOnScreen();
    if (!clip || clip->kind == MediaKind::photo) {
        if (!readout.fullText().isEmpty()) readout.setFullText({});
        // Forgets the last frame, so the next clip is written even if it opens on the same frame
        // number.
        state_.setReadoutFrame(std::nullopt);
        return;
    }
    // The frame is rounded down: 2.5 s at 0.04 s a frame is 62.5, so frame 62. The floor of 0.001
    // prevents a division by zero, and a time that is not finite counts as frame 0, as it has no
    // integer value.
    const std::int64_t frame =
        std::isfinite(seconds)
            ? static_cast<std::int64_t>(std::floor(seconds / std::max(state_.frameDuration(), 0.001)))
            : 0;
    // Ticks that stay within one frame end here, sparing the text and layout work below.
    if (!force && state_.loads().readoutFrame == frame) return;
    state_.setReadoutFrame(frame);

    std::optional<double> in = state_.inPoint();
    std::optional<double> out = state_.outPoint();
    // A shown select has its own range as in and out; the state's marks are used otherwise.
    if (state_.shownItem() && !state_.current()) {
        in = state_.shownItem()->range.range.start;
        out = state_.shownItem()->range.range.end;
    }
    const auto code = [&](double at) {
        return QString::fromStdString(timecodeText(*clip, at, state_.frameDuration()));
    };
    const QString now = code(seconds);
    QString marks;
    // One point is enough for the brackets, and the side without one stays blank: in alone reads
    // "[in–]".
    if (in || out) marks = "[" + (in ? code(*in) : QString()) + "–" + (out ? code(*out) : QString()) + "]";
    readout.setFullText(marks.isEmpty() ? now : now + "  " + marks);
    // Laid out at once: a longer text is cut to the room the row gives it,
    // not to the room the shorter one had.
    views_.stripRow->layout()->activate();
    // The spoken form names its points and leaves out absent ones, for screen readers and the
    // tooltip alike.
    QStringList spoken{now};
    if (in) spoken << "in " + code(*in);
    if (out) spoken << "out " + code(*out);
    views_.rangeBar->setAccessibilityValue(spoken.join(", "));
    readout.setToolTip(spoken.join(", "));
}

} // namespace tarnix
