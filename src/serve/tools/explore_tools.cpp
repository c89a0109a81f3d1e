/*
 * Answers questions about a project's day and carries out the two writes of a cull pass. Each tool
 * function reads its JSON arguments through the shared helpers, hands typed values to a core
 * function, and turns the result back into JSON with the small encoders that precede it. An
 * argument refused here throws JSONRPC::Failure before that core function runs. exploreTools ties
 * tool names to functions while exploreCatalog describes the same names and their inputs, so a
 * tool renamed or given another input has to change in both. No state is kept here between calls;
 * what lasts is in the Studio passed in.
 */
#include "serve/tools/explore_tools.h"

#include <optional>
#include <string>

#include "core/selects/best_of_day.h"
#include "core/selects/day_view.h"
#include "core/selects/look_alikes.h"
#include "core/selects/shots_between.h"
#include "core/selects/spoken_passages.h"
#include "core/stacks/cull.h"
#include "serve/tool_catalog.h"
#include "serve/tool_encoders.h"

namespace tarnix::MCPTools {

namespace {

// Throws instead of returning an empty optional, so callers can use the date without a check. The
// key serves only the message: a bad "from" reads "from is a date like 2026-07-24T14:12:00Z".
Date parsedDate(const std::string& text, std::string_view key) {
    if (const std::optional<Date> date = parseISODate(text)) return *date;
    throw JSONRPC::Failure(JSONRPC::invalidParams, std::string(key) + " is a date like 2026-07-24T14:12:00Z");
}

// A missing date is written as null, so the key it stands under stays in the answer and a client
// need not test for it.
nlohmann::json dateJSON(const std::optional<Date>& date) {
    if (!date) return nullptr;
    return isoDateText(*date);
}

// Starting from json::array() matters: a default json is null, so an empty list would otherwise
// come out as null and not as []. The other list builders here start the same way.
nlohmann::json datesJSON(const std::vector<Date>& dates) {
    nlohmann::json texts = nlohmann::json::array();
    for (const Date& date : dates) texts.push_back(isoDateText(date));
    return texts;
}

nlohmann::json resultsJSON(const std::vector<ShotResult>& results) {
    nlohmann::json hits = nlohmann::json::array();
    for (const ShotResult& result : results) hits.push_back(shotResultJSON(result));
    return hits;
}

// bestOfDayTool writes these same fields for its parts, but names the key "chapter" and adds
// picks, so a field added here does not appear there.
nlohmann::json partJSON(const Chapter& part) {
    return {{"key", part.key},
            {"name", part.name},
            {"start", dateJSON(part.start)},
            {"end", dateJSON(part.end)},
            {"shots", part.shots}};
}

nlohmann::json laneJSON(const DayLane& lane) {
    nlohmann::json clips = nlohmann::json::array();
    // Both arms of a conditional need one type, so the raw id is wrapped in json and set against a
    // default json, which is null. A clip without a sync group therefore keeps the key, with null
    // as its value. The lane's model is written the same way.
    for (const DayClip& clip : lane.clips)
        clips.push_back({{"clip", clip.clip.raw},
                         {"start", isoDateText(clip.start)},
                         {"end", isoDateText(clip.end)},
                         {"kind", toText(clip.kind)},
                         {"shots", clip.shots},
                         {"syncGroup", clip.syncGroup ? nlohmann::json(clip.syncGroup->raw) : nlohmann::json()}});
    return {{"name", lane.name},
            {"model", lane.model ? nlohmann::json(*lane.model) : nlohmann::json()},
            {"audioOnly", lane.audioOnly},
            {"shots", lane.shotCount()},
            {"clips", clips}};
}

nlohmann::json dayTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID project = requiredID<ProjectID>(arguments, "project", studio);
    std::optional<Date> asked;
    // Only an absent day leaves the choice to day(). Text that is there but does not parse throws,
    // so a mistyped date is never quietly answered with another day.
    if (const std::optional<std::string> text = optionalString(arguments, "day")) asked = parsedDate(*text, "day");
    const std::optional<DaySheet> sheet = day(studio, project, asked);
    // With no sheet the answer is the day key alone, set to null. Parts, gaps, lanes and the rest
    // are missing, not empty, so a client has to test day before reading them.
    if (!sheet) return {{"day", nullptr}};
    nlohmann::json parts = nlohmann::json::array();
    for (const Chapter& part : sheet->parts) parts.push_back(partJSON(part));
    nlohmann::json gaps = nlohmann::json::array();
    for (const DayGap& gap : sheet->gaps)
        gaps.push_back({{"start", isoDateText(gap.start)}, {"end", isoDateText(gap.end)}});
    nlohmann::json lanes = nlohmann::json::array();
    for (const DayLane& lane : sheet->lanes) lanes.push_back(laneJSON(lane));
    return {{"day", isoDateText(sheet->day)},
            {"start", isoDateText(sheet->start)},
            {"end", isoDateText(sheet->end)},
            {"days", datesJSON(sheet->days)},
            {"untimed", sheet->untimed},
            {"parts", parts},
            {"gaps", gaps},
            {"lanes", lanes}};
}

// Both texts are fetched before either is parsed, and each is parsed under its own key so that the
// failure names the argument at fault. The optional camera goes on as it came, empty when none was
// named.
nlohmann::json shotsBetweenTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID project = requiredID<ProjectID>(arguments, "project", studio);
    const std::string from = requiredString(arguments, "from");
    const std::string to = requiredString(arguments, "to");
    const Date opens = parsedDate(from, "from");
    const Date closes = parsedDate(to, "to");
    return {
        {"results", resultsJSON(shotsBetween(studio, project, opens, closes, optionalString(arguments, "camera")))}};
}

// The first five members are always written, with at as null when the moment is unknown. The rest
// appear only when they say something: a line with no shot, no known speaker, not dimmed and heard
// on one clip has just clip, start, end, at and text. start and end are places in the clip, while
// at is a date.
nlohmann::json lineJSON(const SpokenLine& line) {
    nlohmann::json json{{"clip", line.clip.raw},
                        {"start", line.range.start},
                        {"end", line.range.end},
                        {"at", dateJSON(line.at)},
                        {"text", line.text}};
    if (line.shot) json["shot"] = line.shot->raw;
    if (line.speaker) json["speaker"] = *line.speaker;
    if (line.speakerKey) json["speakerKey"] = *line.speakerKey;
    // Written only when true, so a reader must take a missing dimmed as false.
    if (line.dimmed) json["dimmed"] = true;
    if (!line.alsoOn.empty()) {
        nlohmann::json clips = nlohmann::json::array();
        for (const ClipID clip : line.alsoOn) clips.push_back(clip.raw);
        json["alsoOn"] = clips;
    }
    return json;
}

// Two levels of nesting, passages and the lines in each, both kept in the order spoken() returns
// them. The project is read once, in the loop's range expression, before the first passage is
// looked at.
nlohmann::json spokenTool(const nlohmann::json& arguments, Studio& studio) {
    nlohmann::json passages = nlohmann::json::array();
    for (const SpokenPassage& passage : spoken(studio, requiredID<ProjectID>(arguments, "project", studio))) {
        nlohmann::json lines = nlohmann::json::array();
        for (const SpokenLine& line : passage.lines) lines.push_back(lineJSON(line));
        passages.push_back({{"start", dateJSON(passage.start)},
                            {"end", dateJSON(passage.end)},
                            {"speakers", passage.speakers},
                            {"lines", lines}});
    }
    return {{"passages", passages}};
}

nlohmann::json lookAlikesTool(const nlohmann::json& arguments, Studio& studio) {
    nlohmann::json groups = nlohmann::json::array();
    for (const LookAlikeGroup& group : lookAlikes(studio, requiredID<ProjectID>(arguments, "project", studio))) {
        // Repeats are bare shot ids, and so is best, while results carries whole encoded results.
        // A client matches the ids against its shots to find the rows they speak of.
        nlohmann::json repeats = nlohmann::json::array();
        for (const ShotID shot : group.repeats) repeats.push_back(shot.raw);
        groups.push_back({{"name", group.name},
                          {"shots", group.shots},
                          {"best", group.best.raw},
                          {"repeats", repeats},
                          {"times", datesJSON(group.times)},
                          {"results", resultsJSON(group.results)}});
    }
    return {{"groups", groups}};
}

nlohmann::json bestOfDayTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID project = requiredID<ProjectID>(arguments, "project", studio);
    // The catalogue tells clients that the default is 5, so a change to it here needs the same
    // change in the text of exploreCatalog.
    const std::int64_t count = optionalCount(arguments, "count", 5, 0, mostListed);
    nlohmann::json parts = nlohmann::json::array();
    // The weights are fixed in this call and are not an argument: a client chooses the project and
    // the number of picks, not how shots are scored.
    for (const BestPart& part : bestOfDay(studio, project, count, BestOfDay::Weights{1.0, 0.5, 0.4, 0.4, 0.0})) {
        parts.push_back({{"chapter", part.chapter.key},
                         {"name", part.chapter.name},
                         {"start", dateJSON(part.chapter.start)},
                         {"end", dateJSON(part.chapter.end)},
                         {"shots", part.chapter.shots},
                         {"picks", resultsJSON(part.picks)}});
    }
    return {{"parts", parts}};
}

// Everything is read and checked before cullShot is called, so an argument that throws leaves the
// studio as it was. cullShot then does the whole change in one call, which the catalogue promises
// is one undoable step.
nlohmann::json cullShotTool(const nlohmann::json& arguments, Studio& studio) {
    const ShotID shot = requiredID<ShotID>(arguments, "shot", studio);
    const std::optional<CullDecision> decision = cullDecisionFromText(requiredString(arguments, "decision"));
    if (!decision) throw JSONRPC::Failure(JSONRPC::invalidParams, "decision is keep, reject or skip");
    std::optional<TimeRange> range;
    // Either key makes both required: in given as 2.5 with no out still goes on to ask for out.
    // Neither key leaves the range empty, which stands for the whole shot. The test is for the key
    // alone, so an explicit null counts as given.
    if (arguments.contains("in") || arguments.contains("out")) {
        const double in = requiredNumber(arguments, "in");
        range = TimeRange{in, requiredNumber(arguments, "out")};
    }
    // The stack stays optional at this point because reject and skip need none. Takes left out
    // become an empty list, so cullShot sees no difference between none given and an empty array.
    const std::optional<StackID> stack = optionalID<StackID>(arguments, "stack", studio);
    const std::vector<ShotID> takes = optionalIDs<ShotID>(arguments, "takes", studio).value_or(std::vector<ShotID>{});
    const std::optional<Range> kept = cullShot(studio, shot, *decision, stack, range, takes);
    nlohmann::json answer = ok();
    // These members are there only when cullShot returned a range. in and out come from that range
    // and not from the arguments, so a client that omitted them still learns the span that was
    // kept.
    if (kept) {
        answer["range"] = kept->id.raw;
        answer["in"] = kept->range.start;
        answer["out"] = kept->range.end;
    }
    return answer;
}

nlohmann::json setSeenTool(const nlohmann::json& arguments, Studio& studio) {
    const std::vector<ShotID> shots = requiredIDs<ShotID>(arguments, "shots", studio);
    const auto seen = arguments.find("seen");
    // The end test has to come first, since the iterator may not be followed when the key is
    // missing. Only a JSON true or false passes: 1 and "true" are refused.
    if (seen == arguments.end() || !seen->is_boolean())
        throw JSONRPC::Failure(JSONRPC::invalidParams, "seen must be a boolean");
    setSeen(studio, shots, seen->get<bool>());
    return ok();
}

} // namespace

// The table is static so that it outlives the call and the Area returned can go on referring to
// it. Its entries are plain function pointers, so every tool takes the arguments and the Studio,
// whether it uses both or not.
Area exploreTools() {
    static constexpr Tool tools[] = {
        {"day", dayTool},
        {"shots_between", shotsBetweenTool},
        {"spoken", spokenTool},
        {"look_alikes", lookAlikesTool},
        {"best_of_day", bestOfDayTool},
        {"cull_shot", cullShotTool},
        {"set_seen", setSeenTool},
    };
    return tools;
}

// The input names are the very keys the tool functions look up, and the descriptions are what a
// client has to go by. A true at the end of an input marks it required; that must agree with
// whether the function reads it with a required or an optional helper.
nlohmann::json exploreCatalog() {
    const auto project = Input{"project", property("integer", "Project id."), true};
    // The schema for a list of ids: an array whose items are integers, shared by takes and shots.
    const auto ids = [](std::string_view description) { return arraySchema(description, {{"type", "integer"}}); };
    return {
        definition("day",
                   "A project's day by camera: each clip on its camera's lane at the time it was recorded, the parts "
                   "of the day, and the stretches nothing recorded. Clips sharing a syncGroup recorded the same "
                   "moment. Read-only. Null when no clip has a recording time.",
                   {project,
                    {"day", property("string", "Any moment in the day to show, ISO 8601. Omit for the day most of the "
                                               "project was shot on.")}}),
        definition("shots_between",
                   "The shots recorded between two moments, in recording order, on one camera or all: a stretch of "
                   "the day. Rejected and excluded shots are left out, as in search. Read-only.",
                   {project,
                    {"from", property("string", "ISO 8601."), true},
                    {"to", property("string", "ISO 8601."), true},
                    {"camera", property("string", "A lane's name from day. Omit for every camera.")}}),
        definition("spoken",
                   "Everything said in a project as one transcript in the order it was said: passages split at long "
                   "silences, each line with its speaker, shot, clip times and the other cameras that heard it. "
                   "dimmed lines are in a rejected shot or a false start. A line's words make a select with "
                   "add_range. Read-only.",
                   {project}),
        definition("look_alikes",
                   "A project's shots gathered by what they look like, largest group first, each with one result per "
                   "setup (its other takes as takes), the shot that stands for it, and the repeats (takes that are "
                   "not the best of their setup). Read-only.",
                   {project}),
        definition("best_of_day",
                   "The best shots of each part of a project's day: sharp, steady, well exposed, faces clear, one per "
                   "setup and no two alike, each with why. Read-only.",
                   {project, {"count", property("integer", "How many per part of the day. Default 5.")}}),
        definition("cull_shot",
                   "Answer one shot in a cull pass: keep it to a stack as a select, reject it, or skip it. The shot "
                   "is marked seen (seen:yes) either way, so a pass resumes with seen:no. One undoable step.",
                   {{"shot", property("integer", "Shot id."), true},
                    {"decision", property("string", "keep, reject or skip."), true},
                    {"stack", property("integer", "Stack id. Required to keep.")},
                    {"in", property("number", "The select's in point in seconds. Omit with out for the whole shot.")},
                    {"out", property("number", "The select's out point in seconds.")},
                    {"takes", ids("The shot's other takes (a search result's takes), which go with it: rejected "
                                  "with it, and marked seen.")}}),
        definition("set_seen",
                   "Mark shots as shown by a cull pass, or take the mark off to cull them again. One undoable step.",
                   {{"shots", ids("Shot ids."), true}, {"seen", property("boolean", "True to mark seen."), true}}),
    };
}

} // namespace tarnix::MCPTools
