#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <optional>

#include "app/keys/keymap.h"
#include "domain/base/id.h"

class QTimer;

namespace tarnix {

class MpvPlayer;
class ViewerState;

// The viewer's transport: play and pause, shuttling, walking at the rates
// the player cannot play, frame-exact steps and coalesced scrubbing. Moves
// the viewer's player and keeps its own walk, steps and scrubs; it reads
// what is on screen and the frame duration from the viewer's state.
class ViewerTransport final : public QObject {
public:
    ViewerTransport(MpvPlayer& player, const ViewerState& state);
    ~ViewerTransport() override;

    void togglePlay();
    void playAtRate(double rate);
    void stopWalking();
    void stepFrames(std::int64_t frames);
    void seekToFrame(std::int64_t frame);
    // Exact, dropping a waiting scrub.
    void seekExactly(double seconds);
    // A seek while dragging: the latest waits for the one under way.
    void scrub(double seconds);
    // Forgets the scrub waiting for the seek under way: a seek of its own
    // follows.
    void dropScrub();
    // The player's time (0 when not finite).
    double playerTime() const;
    // The rate of a walk under way, and the frame a step is on its way to.
    std::optional<double> walkRate() const { return walk_.walkRate; }
    std::optional<std::int64_t> stepTarget() const { return walk_.stepTarget; }

private:
    void walkTick();
    void pumpScrub();
    double uptime() const;

    // Playing at the rates the player cannot (walking), the frame a step
    // is on its way to, and the scrub waiting for the seek under way.
    struct Walk {
        std::optional<double> walkRate;
        double walkPosition = 0;
        double walkClock = 0;
        std::optional<ClipID> walkClip;
        std::optional<std::int64_t> stepTarget;
        std::optional<double> pendingScrub;
        bool isScrubbing = false;
    };

    MpvPlayer& player_;
    const ViewerState& state_;
    Walk walk_;
    QTimer* walkTimer_;
    QElapsedTimer clock_;
};

// The large step in frames: its frames, or its seconds at the frame
// duration rounded half away from zero; never below 1.
std::int64_t stepFrameCount(const StepSize& step, double frameLength);

} // namespace tarnix
