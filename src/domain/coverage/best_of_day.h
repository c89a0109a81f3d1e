#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/coverage/moment.h"
#include "domain/editorial/take_ranking.h"
#include "domain/search/shot_result.h"

namespace tarnix {

// One set-up offered for the best of a part of the day.
struct BestCandidate {
    std::int64_t id = 0; // the caller's, handed back in the picks
    std::string chapter; // key of the part of the day
    std::int64_t takes = 0; // takes of the set-up
    TakeTraits traits;
    std::optional<double> appeal; // larger is better

    bool operator==(const BestCandidate&) const = default;
};

// The picks of one part of the day.
struct BestPart {
    Chapter chapter;
    std::vector<ShotResult> picks; // best first

    bool operator==(const BestPart&) const = default;
};

// Shots gathered by what they look like.
struct LookAlikeGroup {
    std::string name;
    std::vector<ShotResult> results; // one per set-up, its other takes folded in
    ShotID best;
    std::int64_t shots = 0;
    std::vector<ShotID> repeats; // takes that are not the best of their set-up
    std::vector<Date> times;

    bool operator==(const LookAlikeGroup&) const = default;
};

namespace BestOfDay {

inline constexpr std::string_view appealPrompt = "a beautiful, well composed cinematic shot";
inline constexpr std::string_view unappealPrompt = "a blurry, badly framed, accidental shot";
inline constexpr double minimumLength = 1.5; // seconds
inline constexpr std::int64_t minimumCandidates = 3;
inline constexpr float duplicate = 0.9f;

struct Weights {
    double appeal = 1.0;
    double steady = 0.5;
    double exposure = 0.4;
    double face = 0.4;
    double sharp = 0;

    bool operator==(const Weights&) const = default;
};

struct Pick {
    std::int64_t id = 0;
    std::vector<std::string> reasons;

    bool operator==(const Pick&) const = default;
};

// Like the take ranking's, without a floor on the spread: the candidates of
// a day differ in kind, so small spreads are real.
std::vector<double> normalize(const std::vector<std::optional<double>>& values);

// Larger means more alike; called with the earlier pick's id first.
using Similarity = std::function<float(std::int64_t, std::int64_t)>;

// The picks of each part of the day, best first, keyed by chapter; a part
// with too few candidates has no entry.
std::map<std::string, std::vector<Pick>> pick(const std::vector<BestCandidate>& candidates, std::int64_t count,
                                              const Weights& weights, const Similarity& similarity);

} // namespace BestOfDay

} // namespace tarnix
