#pragma once

#include <vector>

#include "store/frame.h"
#include "store/shots.h"
#include "store/studio_store.h"

// The studio the memory and load benchmarks are sized for.
namespace tarnix::bench {

// Clips of 1000 seconds, cut into 100 shots of 10 seconds and sampled every
// half second: 1000 clips make the studio of 100k shots and 2M frames
// (about 7 GB), 100 clips a tenth of it.
constexpr int shotsPerClip = 100;
constexpr int framesPerClip = 2000;
constexpr double vectorBytes = StudioStore::vectorValues * sizeof(float);

// A clip's frames, every vector value `value`.
inline std::vector<Frame> clipFrames(float value) {
    std::vector<Frame> frames(framesPerClip);
    for (int i = 0; i < framesPerClip; ++i)
        frames[i] = Frame{i * 0.5 + 0.25, 1, std::vector<float>(StudioStore::vectorValues, value)};
    return frames;
}

inline std::vector<NewShot> clipShots() {
    std::vector<NewShot> shots;
    for (int i = 0; i < shotsPerClip; ++i)
        shots.push_back({{i * 10.0, i * 10.0 + 10}, i * 10.0 + 5, std::vector<float>(StudioStore::vectorValues, 0.5f)});
    return shots;
}

} // namespace tarnix::bench
