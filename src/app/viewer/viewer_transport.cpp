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

ViewerTransport::ViewerTransport(MpvPlayer& player, ViewerState& state)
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
    state_.transport.pendingScrub = seconds;
    if (!state_.transport.isScrubbing) pumpScrub();
}

std::int64_t stepFrameCount(const StepSize& step, double frameLength) {
    if (const auto* frames = std::get_if<StepSize::Frames>(&step.value))
        return std::max<std::int64_t>(frames->count, 1);
    const double seconds = std::get<StepSize::Seconds>(step.value).value;
    const double count = std::round(seconds / std::max(frameLength, 0.001));
    return std::max<std::int64_t>(static_cast<std::int64_t>(count), 1);
}

void ViewerTransport::togglePlay() {
    if (state_.transport.walkRate) {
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
    stopWalking();
    if (MpvPlayer::canPlay(rate)) {
        player_.setRate(rate);
        return;
    }
    player_.pause();
    state_.transport.walkRate = rate;
    state_.transport.walkPosition = playerTime();
    const std::optional<Clip> clip = state_.clipOnScreen();
    state_.transport.walkClip = clip ? std::optional<ClipID>(clip->id) : std::nullopt;
    state_.transport.walkClock = uptime();
    walkTimer_->start();
}

void ViewerTransport::walkTick() {
    if (!state_.transport.walkRate) return;
    const std::optional<Clip> clip = state_.clipOnScreen();
    const std::optional<ClipID> onScreen = clip ? std::optional<ClipID>(clip->id) : std::nullopt;
    if (onScreen != state_.transport.walkClip || state_.isPreviewing) {
        walkTimer_->stop();
        state_.transport.walkRate.reset();
        return;
    }
    // By the time that passed, not by ticks: a late tick catches up.
    const double now = uptime();
    state_.transport.walkPosition += *state_.transport.walkRate * (now - state_.transport.walkClock);
    state_.transport.walkClock = now;
    const double end = clip ? clip->duration : HUGE_VAL;
    if (state_.transport.walkPosition > 0 && state_.transport.walkPosition < end) {
        state_.transport.pendingScrub = state_.transport.walkPosition;
        if (!state_.transport.isScrubbing) pumpScrub();
        return;
    }
    state_.transport.walkPosition = std::clamp(state_.transport.walkPosition, 0.0, end);
    stopWalking();
}

void ViewerTransport::stopWalking() {
    walkTimer_->stop();
    if (!state_.transport.walkRate) return;
    state_.transport.walkRate.reset();
    seekToFrame(state_.frameDuration > 0 ? state_.frameOf(state_.transport.walkPosition) : 0);
}

void ViewerTransport::pumpScrub() {
    if (!state_.transport.pendingScrub) {
        state_.transport.isScrubbing = false;
        return;
    }
    const double target = *std::exchange(state_.transport.pendingScrub, std::nullopt);
    state_.transport.isScrubbing = true;
    QPointer<ViewerTransport> self(this);
    player_.seek(target, [self] {
        if (self) self->pumpScrub();
    });
}

void ViewerTransport::seekExactly(double seconds) {
    state_.transport.pendingScrub.reset();
    player_.seek(seconds);
}

void ViewerTransport::seekToFrame(std::int64_t frame) {
    state_.transport.pendingScrub.reset();
    state_.transport.stepTarget = frame;
    const double seconds =
        std::round(state_.frameDuration * static_cast<double>(std::max<std::int64_t>(frame, 0)) * 120000) / 120000;
    QPointer<ViewerTransport> self(this);
    player_.seek(seconds, [self, frame] {
        if (self && self->state_.transport.stepTarget == frame) self->state_.transport.stepTarget.reset();
    });
}

void ViewerTransport::stepFrames(std::int64_t frames) {
    stopWalking();
    if (player_.rate() != 0) player_.pause();
    if (!player_.item()) return;
    // Steps taken while a seek is on its way count from where it goes.
    const std::int64_t base = state_.transport.stepTarget ? *state_.transport.stepTarget : state_.frameOf(playerTime());
    seekToFrame(std::max<std::int64_t>(base + frames, 0));
}

} // namespace tarnix
