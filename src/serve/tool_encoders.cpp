#include "serve/tool_encoders.h"

namespace tarnix {

nlohmann::json MCPTools::shotResultJSON(const ShotResult& result) {
    nlohmann::json hit{
        {"shot", result.shot.id.raw},   {"clip", result.clip.filename},
        {"clipID", result.clip.id.raw}, {"start", result.shot.range.start},
        {"end", result.shot.range.end}, {"seconds", result.shot.range.end - result.shot.range.start},
        {"hit", result.hitTime},        {"score", static_cast<double>(result.score)},
        {"labels", result.labels},      {"clipSeconds", result.clip.duration},
    };
    if (result.hitRange) {
        hit["in"] = result.hitRange->start;
        hit["out"] = result.hitRange->end;
    }
    if (!result.why.empty()) hit["why"] = result.why;
    if (!result.takes.empty()) {
        auto& takes = hit["takes"] = nlohmann::json::array();
        for (const auto& take : result.takes) takes.push_back(take.shot.id.raw);
    }
    if (!result.moments.empty()) hit["moments"] = result.moments;
    if (result.weak) hit["weak"] = true;
    if (result.seen) hit["seen"] = true;
    if (result.shot.rejected) hit["rejected"] = true;
    return hit;
}

nlohmann::json MCPTools::savedSearchJSON(const SavedSearch& search) {
    return {{"id", search.id.raw}, {"name", search.name}, {"query", search.query}, {"position", search.position}};
}

} // namespace tarnix
