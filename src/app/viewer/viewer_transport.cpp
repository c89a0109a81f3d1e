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

double nextShuttleRate(bool forward, double current) {
    const double direction = forward ? 1 : -1;
    const double speed = current * direction;
    // Slower than normal, paused, or going the other way: start over at 1.
    if (speed < 0.999) return direction;
    constexpr std::array<double, 4> rates{1, 2, 4, 8};
    for (const double rate : rates)
        if (rate > speed + 0.001) return direction * rate;
    return direction * 8;
}

std::int64_t stepFrameCount(const StepSize& step, double frameDuration) {
    if (const auto* frames = std::get_if<StepSize::Frames>(&step.value))
        return std::max<std::int64_t>(frames->count, 1);
    const double seconds = std::get<StepSize::Seconds>(step.value).value;
    const double count = std::round(seconds / std::max(frameDuration, 0.001));
    return std::max<std::int64_t>(static_cast<std::int64_t>(count), 1);
}

std::int64_t ViewerController::frameOf(double seconds) const {
    if (!std::isfinite(seconds) || frameDuration <= 0) return 0;
    return static_cast<std::int64_t>(std::floor(seconds / frameDuration + 0.01));
}

void ViewerController::togglePlay() {
    if (walkRate) {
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
    walkRate = rate;
    walkPosition = playerTime();
    const std::optional<Clip> clip = clipOnScreen();
    walkClip = clip ? std::optional<ClipID>(clip->id) : std::nullopt;
    walkClock = uptime();
    walkTimer->start();
}

void ViewerController::walkTick() {
    if (!walkRate) return;
    const std::optional<Clip> clip = clipOnScreen();
    const std::optional<ClipID> onScreen = clip ? std::optional<ClipID>(clip->id) : std::nullopt;
    if (onScreen != walkClip || isPreviewing) {
        walkTimer->stop();
        walkRate.reset();
        return;
    }
    // By the time that passed, not by ticks: a late tick catches up.
    const double now = uptime();
    walkPosition += *walkRate * (now - walkClock);
    walkClock = now;
    const double end = clip ? clip->duration : HUGE_VAL;
    if (walkPosition > 0 && walkPosition < end) {
        pendingScrub = walkPosition;
        if (!isScrubbing) pumpScrub();
        return;
    }
    walkPosition = std::clamp(walkPosition, 0.0, end);
    stopWalking();
}

void ViewerController::stopWalking() {
    walkTimer->stop();
    if (!walkRate) return;
    walkRate.reset();
    seekToFrame(frameDuration > 0 ? frameOf(walkPosition) : 0);
}

void ViewerController::pumpScrub() {
    if (!pendingScrub) {
        isScrubbing = false;
        return;
    }
    const double target = *std::exchange(pendingScrub, std::nullopt);
    isScrubbing = true;
    QPointer<ViewerController> self(this);
    player->seek(target, [self] {
        if (self) self->pumpScrub();
    });
}

void ViewerController::seekExactly(double seconds) {
    pendingScrub.reset();
    player->seek(seconds);
}

void ViewerController::seekToFrame(std::int64_t frame) {
    pendingScrub.reset();
    stepTarget = frame;
    const double seconds =
        std::round(frameDuration * static_cast<double>(std::max<std::int64_t>(frame, 0)) * 120000) / 120000;
    QPointer<ViewerController> self(this);
    player->seek(seconds, [self, frame] {
        if (self && self->stepTarget == frame) self->stepTarget.reset();
    });
}

void ViewerController::stepFrames(std::int64_t frames) {
    stopWalking();
    if (player->rate() != 0) player->pause();
    if (!player->item()) return;
    // Steps taken while a seek is on its way count from where it goes.
    const std::int64_t base = stepTarget ? *stepTarget : frameOf(playerTime());
    seekToFrame(std::max<std::int64_t>(base + frames, 0));
}

} // namespace tarnix
