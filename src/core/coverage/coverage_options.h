#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/coverage/shot_grouping.h"
#include "domain/editorial/select_edges.h"

namespace tarnix {

// What tunes a coverage sheet: how each row's search is cut and how deep
// it goes, how picks get their in and out points, when a row's footage is
// judged not to answer its query, and how found groups are made. Every
// caller uses the defaults.
struct CoverageOptions {
    float cut = 1.5f; // least score of a hit when the score cut applies
    float band = 1.0f; // how far below the best hit a hit still counts
    std::int64_t depth = 60; // ranked results a row's search asks for
    // Picks' in and out points by the select-edge rule; none: the hint
    // window around the keyframe.
    std::optional<SelectEdges::Options> edges = SelectEdges::Options{};
    // Least match of the query with its best hits under which a row loses
    // them; none reports the match without judging.
    std::optional<float> answer = 0.06f;
    std::optional<double> groupSplit = 0.5;
    std::optional<float> groupMerge = 0.85f;
    bool coupleIsWedding = true;
    bool noCards = true; // cards are neither hits nor members of found groups

    bool operator==(const CoverageOptions&) const = default;

    // The comma-separated key=value settings applied in order to a copy of
    // `start`. Throws RankingError naming the first bad setting.
    static CoverageOptions parse(std::string_view text, const CoverageOptions& start);

    // The grouping options the group fields give.
    GroupOptions grouping() const;
};

} // namespace tarnix
