#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <cstdint>

#include "app/keys/keymap.h"

class QTimer;

namespace tarnix {

class MpvPlayer;
class ViewerState;

// The viewer's transport: play and pause, shuttling, walking at the rates
// the player cannot play, frame-exact steps and coalesced scrubbing. Moves
// the viewer's player and keeps its walk and steps in the viewer's state.
class ViewerTransport final : public QObject {
public:
    ViewerTransport(MpvPlayer& player, ViewerState& state);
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
    // The player's time (0 when not finite).
    double playerTime() const;

private:
    void walkTick();
    void pumpScrub();
    double uptime() const;

    MpvPlayer& player_;
    ViewerState& state_;
    QTimer* walkTimer_;
    QElapsedTimer clock_;
};

// The large step in frames: its frames, or its seconds at the frame
// duration rounded half away from zero; never below 1.
std::int64_t stepFrameCount(const StepSize& step, double frameLength);

} // namespace tarnix
