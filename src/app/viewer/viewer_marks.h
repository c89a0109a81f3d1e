#pragma once

#include <cstdint>

#include "domain/time/time_range.h"

namespace tarnix {

class MpvPlayer;
class ViewerHost;
class ViewerState;
class ViewerTransport;
struct ViewerViews;

// Marks on the shown result, trims of a shown select (which the host
// stores), looping of the marked range and the timecode readout. Keeps the
// marks in the viewer's state and paints them on its range bar, transcript
// and readout.
class ViewerMarks final {
public:
    ViewerMarks(ViewerState& state, const ViewerViews& views, ViewerTransport& transport, MpvPlayer& player,
                ViewerHost& host);
    ViewerMarks(const ViewerMarks&) = delete;
    ViewerMarks& operator=(const ViewerMarks&) = delete;

    void markIn();
    void markOut();
    void markShot();
    void clearMarks();
    // Marks snapped to frame starts, at least a frame long; while a bracket
    // is dragged (no commit) a shown select is left as it is.
    void setMarks(double in, double out, bool commit);
    // The words from the anchor to the end, selected in the transcript.
    void markWords(TimeRange anchor, TimeRange end, bool commit);
    void goToIn();
    void goToOut();
    void toggleLoop();
    // "transport.loop" and the loop button: flips looping, nothing more.
    void flipLooping();
    // The readout at the time; unless forced, only when its frame changed.
    void updateReadout(bool force, double seconds);

private:
    void syncRangeBar();
    // Paints the marks just set on the range bar and the readout.
    void showMarks();

    ViewerState& state_;
    const ViewerViews& views_;
    ViewerTransport& transport_;
    MpvPlayer& player_;
    ViewerHost& host_;
};

} // namespace tarnix
