#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/footage/clip.h"
#include "domain/footage/shot.h"
#include "domain/time/time_range.h"

namespace tarnix {

// One hit of a search, a coverage question or an explore step: a shot with
// its clip, where in the clip the hit lies and why it was found.
struct ShotResult {
    Shot shot;
    Clip clip;
    float score = 0; // higher is better
    double hitTime = 0; // seconds in the clip: the moment shown for the hit
    std::optional<TimeRange> hitRange; // the stretch that matched, inside the shot
    std::vector<std::string> why; // the reasons shown
    std::vector<std::string> labels; // the shot's label values
    bool hasNote = false;
    std::vector<ShotResult> takes; // near-identical takes folded under this hit
    std::vector<double> moments; // the hit times of the clip's hits, once folded per clip
    std::optional<float> match;
    bool evidence = false; // one of the ranking's evidence signals backs the hit
    bool weak = false; // the ranking judges it a weak match
    bool seen = false; // already shown in a cull pass

    // Without a hit time the hit shows the shot's keyframe. A hit range is
    // moved inside the shot and never runs backwards, so a range wholly
    // outside collapses to the nearer end of the shot.
    ShotResult(Shot shot, Clip clip, float score, std::optional<double> hitTime, std::optional<TimeRange> hitRange,
               std::vector<std::string> why, std::vector<std::string> labels, bool hasNote,
               std::vector<ShotResult> takes);

    // The takes the hit stands for: the folded ones and itself.
    std::int64_t takeCount() const { return static_cast<std::int64_t>(takes.size()) + 1; }
    // Folded per clip: the hit stands for all of its clip's hits.
    bool isClip() const { return !moments.empty(); }

    bool operator==(const ShotResult& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::ShotResult> {
    std::size_t operator()(const tarnix::ShotResult& result) const noexcept;
};
