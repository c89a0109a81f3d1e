#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "domain/footage/camera_motion.h"
#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "media/frame_encoder.h"
#include "media/proxy_layout.h"
#include "store/shot_text.h"

namespace tarnix {

class Studio;

// The clips waiting to have their camera movement read from their proxy
// pictures, and the pump that reads them while the indexer is quiet. It
// belongs to the studio service and goes before its indexer, whose state
// the pump watches.
struct MovementQueue {
    std::mutex mutex;
    std::deque<ClipID> queue;
    bool running = false;
    // Last, so that it stops and joins while the rest still lives.
    std::optional<std::jthread> pump;
};

// One proxy picture in luma, 128 pixels wide.
struct MovementFrame {
    double time = 0;
    std::vector<std::uint8_t> pixels;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

using ShotMovement = std::pair<Shot, std::optional<CameraMotion::Summary>>;

// Queues every indexed video clip with a shot not yet read whose first
// proxy span is on disk. Never fails.
void backfillMovement(Studio& studio);
// Appends the clips not waiting already and starts the pump unless it runs.
void enqueueMovement(Studio& studio, const std::vector<ClipID>& clips);
// Waits while the indexer has visual, face or proxy work or is paused, then
// reads one clip after another until the queue is empty. `lifetime` is the
// studio's, taken when the pump started: a read may end while the studio is
// being freed, when its own handle on it is already gone.
void pumpMovement(Studio& studio, const std::weak_ptr<bool>& lifetime, std::stop_token stop);

// Reads and stores one clip's movement; false when the clip, the frame
// encoder or its proxy pictures are missing. Store errors are thrown.
bool readMovement(Studio& studio, ClipID id);
// Every shot of the clip with its movement, none when it cannot be read.
std::optional<std::vector<ShotMovement>> movement(Studio& studio, ClipID id);
std::vector<MovementFrame> movementFrames(const Clip& clip, const ProxyLayout& layout, const FrameEncoder& encoder);
// From consecutive grid pictures inside the shot; a pair across a missing
// picture is not measured.
ShotMovement shotMovement(const Shot& shot, const std::vector<MovementFrame>& frames, const ProxyLayout& layout);
// "moved" for every shot read, and the summary's values when it has one.
ShotAttributes movementAttributes(const Shot& shot, const std::optional<CameraMotion::Summary>& summary);

// The backfill, awaited, for the command layer: how many clips were read.
std::int64_t fillMovement(Studio& studio);

} // namespace tarnix
