// The viewer's transport: play and pause, shuttling, walking at the rates
// the player cannot play, frame-exact steps and coalesced scrubbing.

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/viewer/mpv_player.h"
#include "app/viewer/viewer_controller.h"

namespace tarnix {

std::int64_t stepFrameCount(const StepSize& step, double frameLength) {
    if (const auto* frames = std::get_if<StepSize::Frames>(&step.value))
        return std::max<std::int64_t>(frames->count, 1);
    const double seconds = std::get<StepSize::Seconds>(step.value).value;
    const double count = std::round(seconds / std::max(frameLength, 0.001));
    return std::max<std::int64_t>(static_cast<std::int64_t>(count), 1);
}

void ViewerController::togglePlay() {
    if (state.transport.walkRate) {
        stopWalking();
        player->pause();
    } else if (player->rate() != 0) {
        player->pause();
    } else {
        player->play();
    }
}

void ViewerController::playAtRate(double rate) {
    if (!player->item()) return;
    stopWalking();
    if (MpvPlayer::canPlay(rate)) {
        player->setRate(rate);
        return;
    }
    player->pause();
    state.transport.walkRate = rate;
    state.transport.walkPosition = playerTime();
    const std::optional<Clip> clip = state.clipOnScreen();
    state.transport.walkClip = clip ? std::optional<ClipID>(clip->id) : std::nullopt;
    state.transport.walkClock = uptime();
    walkTimer->start();
}

void ViewerController::walkTick() {
    if (!state.transport.walkRate) return;
    const std::optional<Clip> clip = state.clipOnScreen();
    const std::optional<ClipID> onScreen = clip ? std::optional<ClipID>(clip->id) : std::nullopt;
    if (onScreen != state.transport.walkClip || state.isPreviewing) {
        walkTimer->stop();
        state.transport.walkRate.reset();
        return;
    }
    // By the time that passed, not by ticks: a late tick catches up.
    const double now = uptime();
    state.transport.walkPosition += *state.transport.walkRate * (now - state.transport.walkClock);
    state.transport.walkClock = now;
    const double end = clip ? clip->duration : HUGE_VAL;
    if (state.transport.walkPosition > 0 && state.transport.walkPosition < end) {
        state.transport.pendingScrub = state.transport.walkPosition;
        if (!state.transport.isScrubbing) pumpScrub();
        return;
    }
    state.transport.walkPosition = std::clamp(state.transport.walkPosition, 0.0, end);
    stopWalking();
}

void ViewerController::stopWalking() {
    walkTimer->stop();
    if (!state.transport.walkRate) return;
    state.transport.walkRate.reset();
    seekToFrame(state.frameDuration > 0 ? state.frameOf(state.transport.walkPosition) : 0);
}

void ViewerController::pumpScrub() {
    if (!state.transport.pendingScrub) {
        state.transport.isScrubbing = false;
        return;
    }
    const double target = *std::exchange(state.transport.pendingScrub, std::nullopt);
    state.transport.isScrubbing = true;
    QPointer<ViewerController> self(this);
    player->seek(target, [self] {
        if (self) self->pumpScrub();
    });
}

void ViewerController::seekExactly(double seconds) {
    state.transport.pendingScrub.reset();
    player->seek(seconds);
}

void ViewerController::seekToFrame(std::int64_t frame) {
    state.transport.pendingScrub.reset();
    state.transport.stepTarget = frame;
    const double seconds =
        std::round(state.frameDuration * static_cast<double>(std::max<std::int64_t>(frame, 0)) * 120000) / 120000;
    QPointer<ViewerController> self(this);
    player->seek(seconds, [self, frame] {
        if (self && self->state.transport.stepTarget == frame) self->state.transport.stepTarget.reset();
    });
}

void ViewerController::stepFrames(std::int64_t frames) {
    stopWalking();
    if (player->rate() != 0) player->pause();
    if (!player->item()) return;
    // Steps taken while a seek is on its way count from where it goes.
    const std::int64_t base = state.transport.stepTarget ? *state.transport.stepTarget : state.frameOf(playerTime());
    seekToFrame(std::max<std::int64_t>(base + frames, 0));
}

} // namespace tarnix
