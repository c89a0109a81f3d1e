#pragma once

#include <cstdint>
#include <string>

#include "core/indexing/indexer.h"
#include "domain/footage/picture.h"
#include "media/frame_analyzer.h"

namespace tarnix {

// A clip leaves the visual stage of this run: it counts as done (a photo as
// one second), its lane closes and the listeners hear the progress.
void finishLane(Indexer& indexer, const Clip& clip);

// The frame analyzer on one keyframe, its time counted in the run's
// analysis clock whether it succeeds or not.
FrameFeatures analyzeFrame(Indexer& indexer, const Picture& picture);

// The "index_clip" timing row: "dur=<footage> frames=<n> shots=<n>
// lanes=<n>". A store failure is dropped.
void recordClipTiming(StudioStore& store, double elapsedSeconds, double footage, std::int64_t frames,
                      std::int64_t shots, std::int64_t lanes);

// The shortest decimal text that reads back as the same number, a whole
// number keeping ".0" ("70.0", "60.5"), as the timing details are written
// and read back by the rate seeding.
std::string footageText(double seconds);

} // namespace tarnix
