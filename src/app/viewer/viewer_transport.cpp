// The viewer's transport: play and pause, shuttling, walking at the rates
// the player cannot play, frame-exact steps and coalesced scrubbing.

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/viewer/mpv_player.h"
#include "app/viewer/viewer_state.h"
#include "app/viewer/viewer_transport.h"

namespace tarnix {

// The timer ticks about every 33 ms, but only while a walk is on; playAtRate starts it.
ViewerTransport::ViewerTransport(MpvPlayer& player, const ViewerState& state)
    : player_(player), state_(state), walkTimer_(new QTimer(this)) {
    clock_.start();
    walkTimer_->setInterval(1000 / 30);
    walkTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(walkTimer_, &QTimer::timeout, this, [this] { walkTick(); });
}

ViewerTransport::~ViewerTransport() { walkTimer_->stop(); }

double ViewerTransport::uptime() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }

double ViewerTransport::playerTime() const {
    const double time = player_.currentTime();
    return std::isfinite(time) ? time : 0;
}

void ViewerTransport::scrub(double seconds) {
    walk_.pendingScrub = seconds;
    if (!walk_.isScrubbing) pumpScrub();
}

// A step is never shorter than one frame: at 0.04 s a frame, 1 s is 25 frames, and 0.01 s rounds
// to 0 but gives 1.
std::int64_t stepFrameCount(const StepSize& step, double frameLength) {
    if (const auto* frames = std::get_if<StepSize::Frames>(&step.value))
        return std::max<std::int64_t>(frames->count, 1);
    const double seconds = std::get<StepSize::Seconds>(step.value).value;
    const double count = std::round(seconds / std::max(frameLength, 0.001));
    return std::max<std::int64_t>(static_cast<std::int64_t>(count), 1);
}

void ViewerTransport::togglePlay() {
    // Walking is asked first because the player itself is paused during a walk, so its rate cannot
    // tell that the picture is moving.
    if (walk_.walkRate) {
        stopWalking();
        player_.pause();
    } else if (player_.rate() != 0) {
        player_.pause();
    } else {
        player_.play();
    }
}

void ViewerTransport::playAtRate(double rate) {
    if (!player_.item()) return;
    // Ends a walk before the new rate is set, or its ticks would go on seeking under normal
    // playback.
    stopWalking();
    if (MpvPlayer::canPlay(rate)) {
        player_.setRate(rate);
        return;
    }
    player_.pause();
    walk_.walkRate = rate;
    walk_.walkPosition = playerTime();
    const std::optional<Clip> clip = state_.clipOnScreen();
    walk_.walkClip = clip ? std::optional<ClipID>(clip->id) : std::nullopt;
    walk_.walkClock = uptime();
    walkTimer_->start();
}

void ViewerTransport::walkTick() {
    if (!walk_.walkRate) return;
    const std::optional<Clip> clip = state_.clipOnScreen();
    const std::optional<ClipID> onScreen = clip ? std::optional<ClipID>(clip->id) : std::nullopt;
    // Ends the walk without stopWalking, whose closing seek would carry the old clip's position
    // into what is shown now.
    if (onScreen != walk_.walkClip || state_.isPreviewing()) {
        walkTimer_->stop();
        walk_.walkRate.reset();
        return;
    }
    // By the time that passed, not by ticks: a late tick catches up.
    const double now = uptime();
    // At a rate of -2, a tick 50 ms after the last moves 0.1 s back.
    walk_.walkPosition += *walk_.walkRate * (now - walk_.walkClock);
    walk_.walkClock = now;
    const double end = clip ? clip->duration : HUGE_VAL;
    if (walk_.walkPosition > 0 && walk_.walkPosition < end) {
        walk_.pendingScrub = walk_.walkPosition;
        if (!walk_.isScrubbing) pumpScrub();
        return;
    }
    // Clamped first, since stopWalking seeks to the frame of this position.
    walk_.walkPosition = std::clamp(walk_.walkPosition, 0.0, end);
    stopWalking();
}

// Does nothing to the position when no walk is on, so callers need not check first.
void ViewerTransport::stopWalking() {
    walkTimer_->stop();
    if (!walk_.walkRate) return;
    walk_.walkRate.reset();
    seekToFrame(state_.frameDuration() > 0 ? state_.frameOf(walk_.walkPosition) : 0);
}

void ViewerTransport::pumpScrub() {
    if (!walk_.pendingScrub) {
        walk_.isScrubbing = false;
        return;
    }
    // The slot is emptied before the seek, so whatever is in it when the seek answers is a newer
    // target. isScrubbing stays set until an answer finds the slot empty.
    const double target = *std::exchange(walk_.pendingScrub, std::nullopt);
    walk_.isScrubbing = true;
    QPointer<ViewerTransport> self(this);
    player_.seek(target, [self] {
        if (self) self->pumpScrub();
    });
}

// A seek already under way still finishes; its answer then finds nothing waiting and ends the
// scrubbing.
void ViewerTransport::dropScrub() { walk_.pendingScrub.reset(); }

void ViewerTransport::seekExactly(double seconds) {
    // A target left waiting would be sought afterwards and move the picture away again.
    walk_.pendingScrub.reset();
    player_.seek(seconds);
}

void ViewerTransport::seekToFrame(std::int64_t frame) {
    walk_.pendingScrub.reset();
    walk_.stepTarget = frame;
    const double seconds =
        std::round(state_.frameDuration() * static_cast<double>(std::max<std::int64_t>(frame, 0)) * 120000) / 120000;
    QPointer<ViewerTransport> self(this);
    player_.seek(seconds, [self, frame] {
        // A later step may have set a new target by now: the answer for frame 10 must not clear a
        // target of 11.
        if (self && self->walk_.stepTarget == frame) self->walk_.stepTarget.reset();
    });
}

void ViewerTransport::stepFrames(std::int64_t frames) {
    // Comes before the base is read, because ending a walk sets stepTarget to the frame the walk
    // reached.
    stopWalking();
    if (player_.rate() != 0) player_.pause();
    if (!player_.item()) return;
    // Steps taken while a seek is on its way count from where it goes.
    const std::int64_t base = walk_.stepTarget ? *walk_.stepTarget : state_.frameOf(playerTime());
    // Two quick steps of 1 from frame 10 reach 12, as the second starts from target 11 and not
    // from the player's time.
    seekToFrame(std::max<std::int64_t>(base + frames, 0));
}

} // namespace tarnix
