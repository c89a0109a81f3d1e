/*
 * Turns domain values into the JSON objects that tools answer with, one encoder for each kind of
 * value. The encoders work from their argument alone and keep no state, so they can be called in
 * any order. coverageJSON nests momentJSON, which gives a row's definition the same form wherever
 * it appears. An absent value is handled in two ways: shotResultJSON leaves the member out, while
 * the chapter, moment and coverage encoders keep the key and write null. Enumerated values go out
 * as words through toText.
 */
#include "serve/tool_encoders.h"

#include "core/coverage/coverage_sheet.h"

namespace tarnix {

// The members in the first block are present in every hit, the ones below only when they say
// something. "seconds" is derived from the shot's range: a shot from 12 to 15.5 gives 3.5. "start"
// and "end" bound the whole shot, "in" and "out" the suggested part of it.
nlohmann::json MCPTools::shotResultJSON(const ShotResult& result) {
    nlohmann::json hit{
        {"shot", result.shot.id.raw},   {"clip", result.clip.filename},
        {"clipID", result.clip.id.raw}, {"start", result.shot.range.start},
        {"end", result.shot.range.end}, {"seconds", result.shot.range.end - result.shot.range.start},
        {"hit", result.hitTime},        {"score", static_cast<double>(result.score)},
        {"labels", result.labels},      {"clipSeconds", result.clip.duration},
    };
    // Both points come from one range, so a reader finds "in" and "out" together or finds neither.
    if (result.hitRange) {
        hit["in"] = result.hitRange->start;
        hit["out"] = result.hitRange->end;
    }
    if (!result.why.empty()) hit["why"] = result.why;
    if (!result.takes.empty()) {
        // The reference binds to the array inside the hit. With a plain auto the ids would go into
        // a copy and "takes" would stay empty.
        auto& takes = hit["takes"] = nlohmann::json::array();
        for (const auto& take : result.takes) takes.push_back(take.shot.id.raw);
    }
    if (!result.moments.empty()) hit["moments"] = result.moments;
    // A flag is written only when true, so a reader must take a missing one as false.
    if (result.weak) hit["weak"] = true;
    if (result.seen) hit["seen"] = true;
    if (result.shot.rejected) hit["rejected"] = true;
    return hit;
}

nlohmann::json MCPTools::savedSearchJSON(const SavedSearch& search) {
    return {{"id", search.id.raw}, {"name", search.name}, {"query", search.query}, {"position", search.position}};
}

namespace {

// Both branches are wrapped in json because the conditional needs one common type.
nlohmann::json orNull(const auto& optional) { return optional ? nlohmann::json(*optional) : nlohmann::json(nullptr); }

// Writes a number, not text; the archive tools write their dates with isoDateText instead.
nlohmann::json secondsOrNull(const std::optional<Date>& date) {
    return date ? nlohmann::json(date->secondsSince1970) : nlohmann::json(nullptr);
}

} // namespace

nlohmann::json MCPTools::chapterJSON(const Chapter& chapter) {
    return {{"key", chapter.key},
            {"name", chapter.name},
            {"start", secondsOrNull(chapter.start)},
            {"end", secondsOrNull(chapter.end)},
            {"shots", chapter.shots}};
}

// The policy's limit, takes and angles lie flat beside the moment's own members, under the same
// keys that set_moments reads them from.
nlohmann::json MCPTools::momentJSON(const Moment& moment) {
    return {{"key", moment.key},
            {"name", moment.name},
            {"query", moment.query},
            {"chapter", orNull(moment.chapter)},
            {"limit", moment.policy.limit},
            {"takes", toText(moment.policy.takes)},
            {"angles", toText(moment.policy.angles)},
            {"own", moment.isOwn()}};
}

// In a pick "clip" is the clip's id, whereas in a search hit or an alternate "clip" is the file
// name and the id is "clipID".
nlohmann::json MCPTools::coverageJSON(const MomentCoverage& row) {
    nlohmann::json picks = nlohmann::json::array();
    for (const auto& pick : row.picks)
        picks.push_back({{"shot", pick.shot.id.raw},
                         {"clip", pick.clip.id.raw},
                         {"in", pick.range.start},
                         {"out", pick.range.end},
                         {"why", pick.why}});
    // "chapter" occurs twice: here it is the row's, and inside "moment" it is the one the
    // definition holds. The two are read from separate fields.
    return {{"moment", momentJSON(row.moment)},
            {"chapter", orNull(row.chapter)},
            {"mark", toText(row.mark)},
            {"shots", row.shots},
            {"setups", row.setups},
            {"takes", row.takes},
            {"cameras", row.cameras},
            {"angles", row.angles},
            {"seconds", row.seconds},
            {"picks", picks},
            {"voices", row.voices},
            {"unheard", row.unheard},
            {"answer", row.answer ? nlohmann::json(static_cast<double>(*row.answer)) : nlohmann::json(nullptr)},
            {"search", tarnix::momentSearchQuery(row)}};
}

nlohmann::json MCPTools::alternateJSON(const Alternate& alternate) {
    return {{"kind", toText(alternate.kind)},  {"shot", alternate.shot.id.raw}, {"clip", alternate.clip.filename},
            {"clipID", alternate.clip.id.raw}, {"in", alternate.range.start},   {"out", alternate.range.end},
            {"score", alternate.score},        {"reasons", alternate.reasons},  {"current", alternate.isCurrent}};
}

// "ready", "title" and "line" are worked out by the summary's own methods at the time of writing;
// the other members are its fields as they stand.
nlohmann::json MCPTools::prepSummaryJSON(const PrepSummary& summary) {
    return {{"project", summary.project.raw},
            {"name", summary.name},
            {"ready", summary.ready()},
            {"title", summary.title()},
            {"line", summary.text()},
            {"clips", summary.clips},
            {"indexing", summary.indexing},
            {"failed", summary.failed},
            {"syncing", summary.syncing},
            {"syncGroups", summary.syncGroups},
            {"syncedClips", summary.syncedClips},
            {"partsOfTheDay", summary.partsOfTheDay},
            {"found", summary.found},
            {"thin", summary.thin},
            {"missing", summary.missing},
            {"stacks", summary.stacks},
            {"selects", summary.selects}};
}

nlohmann::json MCPTools::syncJSON(const ClipSync& sync) {
    return {{"clip", sync.clipID.raw},    {"reference", sync.referenceID.raw}, {"offset", sync.offset},
            {"rate", sync.rate},          {"confidence", sync.confidence},     {"assigned", toText(sync.assigned)},
            {"basis", toText(sync.basis)}};
}

} // namespace tarnix
