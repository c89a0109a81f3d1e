/*
 * Serves the tool calls about who speaks and who is seen: listing turns, naming voices, correcting
 * or merging people, and confirming faces. Handlers turn JSON into typed ids, call a people,
 * speaker or face command, and encode the rows that come back. The ids in one answer are the input
 * of the next call: unnamed_voices gives turns for name_speaker, and face_review gives faces for
 * review_faces. Settings and the list of people are read straight from the store, the rest goes
 * through commands on the studio. peopleTools() ties tool names to handlers.
 */
#include "serve/tools/people_tools.h"

#include <algorithm>
#include <cmath>

#include "core/people/face_review.h"
#include "core/people/people_commands.h"
#include "core/people/speakers_commands.h"
#include "core/studio/studio.h"
#include "store/people.h"
#include "store/settings.h"

namespace tarnix::MCPTools {

namespace {

// The faces a review asks for when the caller names no limit.
constexpr std::int64_t reviewFaceCount = 6;
// More than a review page could show.
constexpr std::int64_t mostReviewedFaces = 1'000;
// Voices heard for less in all are not offered for naming.
constexpr double unnamedVoiceSeconds = 3.0;

// A turn can have a person and still say "confirmed": false. Only an assignment made by the user
// counts as confirmed.
nlohmann::json turnJSON(const VoicedTurn& voiced) {
    const SpeakerTurn& turn = voiced.turn;
    // Stays null when the voice belongs to nobody yet, so the "person" key is there in every row.
    nlohmann::json person = nullptr;
    if (voiced.voice.personID) person = voiced.voice.personID->raw;
    return {{"id", turn.id.raw},         {"clip", turn.clipID.raw},
            {"start", turn.range.start}, {"end", turn.range.end},
            {"speaker", turn.speaker},   {"voice", voiced.voice.key},
            {"person", person},          {"confirmed", turn.assignment == FaceAssignment::user}};
}

// "turns" holds bare ids, ready to be passed to name_speaker or set_speaker_person. "longest"
// carries its clip and range as well, so that one turn can be found in the footage without another
// call.
nlohmann::json unnamedVoiceJSON(const UnnamedVoice& voice) {
    nlohmann::json turns = nlohmann::json::array();
    for (SpeakerTurnID turn : voice.turns) turns.push_back(turn.raw);
    return {{"voice", voice.voice.key},
            {"name", voice.voice.display()},
            {"turns", turns},
            {"seconds", voice.seconds},
            {"clips", voice.clips},
            {"longest",
             {{"turn", voice.longest.id.raw},
              {"clip", voice.longest.clipID.raw},
              {"start", voice.longest.range.start},
              {"end", voice.longest.range.end}}}};
}

// "facesConfirmed" comes from the field named just confirmed; the matching count for voices is
// voicesConfirmed.
nlohmann::json personJSON(const Person& person) {
    return {{"id", person.id.raw},
            {"name", person.name},
            {"key", person.key()},
            {"faces", person.faces()},
            {"facesConfirmed", person.confirmed},
            {"turns", person.turns()},
            {"turnsConfirmed", person.voicesConfirmed}};
}

nlohmann::json speakersTool(const nlohmann::json& arguments, Studio& studio) {
    std::vector<VoicedTurn> turns;
    // A clip wins when both clip and project are given. The turns of a single clip keep the order
    // speakers() returns them in, while those of a project are sorted below.
    if (const auto clip = optionalID<ClipID>(arguments, "clip", studio)) {
        turns = speakers(studio, *clip);
    } else if (const auto project = optionalID<ProjectID>(arguments, "project", studio)) {
        // voices() hands out turns grouped by clip, and the groups are joined into one flat list
        // before sorting.
        for (auto& [clip, voiced] : voices(studio, *project)) turns.insert(turns.end(), voiced.begin(), voiced.end());
        // Orders by the clip's raw id, then by start time, so each clip's turns stand together in
        // playing order. The sort isn't stable: two turns of one clip with the same start may come
        // in either order.
        std::sort(turns.begin(), turns.end(), [](const VoicedTurn& a, const VoicedTurn& b) {
            if (a.turn.clipID != b.turn.clipID) return a.turn.clipID.raw < b.turn.clipID.raw;
            return a.turn.range.start < b.turn.range.start;
        });
    } else {
        throw invalidArgument("clip", "a clip id, or project a project id");
    }
    nlohmann::json encoded = nlohmann::json::array();
    for (const VoicedTurn& voiced : turns) encoded.push_back(turnJSON(voiced));
    // "enabled" reports the faces setting next to the turns. It doesn't filter them, so turns may
    // be listed while it is false.
    return {{"enabled", facesEnabled(*studio.store)}, {"turns", encoded}};
}

nlohmann::json nameSpeakerTool(const nlohmann::json& arguments, Studio& studio) {
    const std::string name = requiredString(arguments, "name");
    std::vector<SpeakerTurnID> turns;
    // The mere presence of "turns" decides: clip, speaker, project and voice are then ignored,
    // even if the list turns out to be unusable and requiredIDs throws.
    if (arguments.contains("turns")) {
        turns = requiredIDs<SpeakerTurnID>(arguments, "turns", studio);
    } else {
        const auto clip = optionalID<ClipID>(arguments, "clip", studio);
        const auto speaker = optionalInt(arguments, "speaker");
        const auto project = optionalID<ProjectID>(arguments, "project", studio);
        const auto voice = optionalString(arguments, "voice");
        // A pair counts only when complete, and clip with speaker is tried first. A call with
        // clip, project and voice but no speaker thus falls through to the voice of the project.
        if (clip && speaker)
            turns = turnsOfSpeaker(studio, *clip, *speaker);
        else if (project && voice)
            turns = turnsOfVoice(studio, *project, *voice);
        else
            throw invalidArgument("turns", "turn ids, or clip with speaker, or project with voice");
        // Without this check, a speaker number or voice key that matches nothing would reach
        // nameSpeaker with no turns at all.
        if (turns.empty()) throw JSONRPC::Failure(JSONRPC::invalidParams, "no turns match");
    }
    const Person person = nameSpeaker(studio, turns, name);
    // The id and name are those of the person nameSpeaker returned, so the caller learns whom the
    // turns now belong to.
    return {{"person", person.id.raw}, {"name", person.name}, {"turns", turns.size()}};
}

nlohmann::json setSpeakerPersonTool(const nlohmann::json& arguments, Studio& studio) {
    const std::vector<SpeakerTurnID> turns = requiredIDs<SpeakerTurnID>(arguments, "turns", studio);
    // May be left out, unlike the turns: the command then receives no person instead of the call
    // being refused.
    const std::optional<PersonID> person = optionalID<PersonID>(arguments, "person", studio);
    setSpeakerPerson(studio, turns, person);
    return {{"ok", true}, {"turns", turns.size()}};
}

nlohmann::json unnamedVoicesTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID project = requiredID<ProjectID>(arguments, "project", studio);
    nlohmann::json voices = nlohmann::json::array();
    // The threshold of three seconds applies to a voice's total over its turns, so several short
    // turns can add up to a voice worth offering.
    for (const UnnamedVoice& voice : unnamedVoices(studio, project, unnamedVoiceSeconds))
        voices.push_back(unnamedVoiceJSON(voice));
    return {{"voices", voices}};
}

// Takes no arguments: the list covers the whole studio, not one project.
nlohmann::json peopleTool(const nlohmann::json&, Studio& studio) {
    nlohmann::json encoded = nlohmann::json::array();
    for (const Person& person : people(*studio.store)) encoded.push_back(personJSON(person));
    return {{"people", encoded}};
}

nlohmann::json setPersonTool(const nlohmann::json& arguments, Studio& studio) {
    const PersonID person = requiredID<PersonID>(arguments, "person", studio);
    const std::string name = requiredString(arguments, "name");
    setPerson(studio, person, name);
    return ok();
}

nlohmann::json mergePeopleTool(const nlohmann::json& arguments, Studio& studio) {
    const std::vector<PersonID> people = requiredIDs<PersonID>(arguments, "people", studio);
    // Read before the merge starts, so a bad target is reported while the people are still as they
    // were.
    const PersonID into = requiredID<PersonID>(arguments, "into", studio);
    mergePeople(studio, people, into);
    return ok();
}

nlohmann::json removePersonTool(const nlohmann::json& arguments, Studio& studio) {
    removePerson(studio, requiredID<PersonID>(arguments, "person", studio));
    return ok();
}

nlohmann::json faceReviewTool(const nlohmann::json& arguments, Studio& studio) {
    const PersonID person = requiredID<PersonID>(arguments, "person", studio);
    // Six faces by default; the allowed range runs from 0 to 1000.
    const std::int64_t limit = optionalCount(arguments, "limit", reviewFaceCount, 0, mostReviewedFaces);
    nlohmann::json faces = nlohmann::json::array();
    // Each "face" id can be sent back to review_faces under "yes" or "no". The score is cast to
    // double because that is how the JSON library holds floating-point numbers.
    for (const FaceReviewItem& item : faceReviewItems(studio, person, limit))
        faces.push_back({{"face", item.face.id.raw},
                         {"clip", item.face.clipID.raw},
                         {"time", item.face.time},
                         {"score", static_cast<double>(item.score)},
                         {"matched", item.matched}});
    return {{"faces", faces}};
}

nlohmann::json reviewFacesTool(const nlohmann::json& arguments, Studio& studio) {
    const PersonID person = requiredID<PersonID>(arguments, "person", studio);
    // Either list may be left out and then counts as empty, so a caller can send only
    // confirmations or only refusals. Both go to the command in a single call.
    reviewFaces(studio, person, optionalIDs<FaceID>(arguments, "yes", studio).value_or(std::vector<FaceID>{}),
                optionalIDs<FaceID>(arguments, "no", studio).value_or(std::vector<FaceID>{}));
    return ok();
}

} // namespace

// Listing and judging faces are two tools with similar names: face_review reads, review_faces
// writes.
Area peopleTools() {
    static constexpr Tool tools[] = {
        {"speakers", speakersTool},
        {"name_speaker", nameSpeakerTool},
        {"set_speaker_person", setSpeakerPersonTool},
        {"unnamed_voices", unnamedVoicesTool},
        {"people", peopleTool},
        {"set_person", setPersonTool},
        {"merge_people", mergePeopleTool},
        {"remove_person", removePersonTool},
        {"face_review", faceReviewTool},
        {"review_faces", reviewFacesTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
