#include "serve/tools/notes_tools.h"

#include "core/labels/tag_commands.h"
#include "core/search/reject_candidates.h"
#include "core/search/reject_commands.h"
#include "core/stacks/annotation_commands.h"
#include "domain/reject_suggestions.h"

namespace tarnix::MCPTools {

namespace {

nlohmann::json noteJSON(const Annotation& note) {
    return {{"id", note.id.raw},
            {"shot", note.shotID.raw},
            {"start", note.range.start},
            {"end", note.range.end},
            {"text", note.text}};
}

nlohmann::json suggestionJSON(const Suggestion& suggestion) {
    return {{"shot", suggestion.shot.id.raw},         {"clip", suggestion.clip.id.raw},
            {"file", suggestion.clip.filename},       {"in", suggestion.shot.range.start},
            {"out", suggestion.shot.range.end},       {"reason", toText(suggestion.reason)},
            {"says", singularText(suggestion.reason)}};
}

nlohmann::json setRejectedTool(const nlohmann::json& arguments, Studio& studio) {
    const auto shots = requiredIDs<ShotID>(arguments, "shots");
    const auto rejected = optionalBool(arguments, "rejected");
    if (!rejected) throw JSONRPC::Failure(JSONRPC::invalidParams, "rejected must be a boolean");
    rejectShots(studio, shots, *rejected);
    return {{"ok", true}, {"shots", shots.size()}};
}

nlohmann::json addTagsTool(const nlohmann::json& arguments, Studio& studio) {
    const auto words = requiredStrings(arguments, "tags");
    addTags(studio, words, requiredIDs<ClipID>(arguments, "clips"));
    return ok();
}

nlohmann::json removeTagsTool(const nlohmann::json& arguments, Studio& studio) {
    const auto words = requiredStrings(arguments, "tags");
    removeTags(studio, words, requiredIDs<ClipID>(arguments, "clips"));
    return ok();
}

nlohmann::json addAnnotationTool(const nlohmann::json& arguments, Studio& studio) {
    const ShotID shot(requiredInt(arguments, "shot"));
    const double start = requiredNumber(arguments, "start");
    const double end = requiredNumber(arguments, "end");
    const std::string text = requiredString(arguments, "text");
    const Annotation note = addAnnotation(studio, shot, TimeRange{start, end}, text);
    return {{"id", note.id.raw}, {"text", note.text}};
}

nlohmann::json notesTool(const nlohmann::json& arguments, Studio& studio) {
    nlohmann::json notes = nlohmann::json::array();
    for (const Annotation& note : annotations(studio, ShotID(requiredInt(arguments, "shot"))))
        notes.push_back(noteJSON(note));
    return {{"notes", notes}};
}

nlohmann::json setAnnotationTool(const nlohmann::json& arguments, Studio& studio) {
    // Read by hand: the empty text is the way to delete the note.
    const auto text = optionalString(arguments, "text");
    if (!text) throw invalidArgument("text", "a string, empty to delete the note");
    setAnnotation(studio, AnnotationID(requiredInt(arguments, "annotation")), *text);
    return ok();
}

nlohmann::json removeAnnotationTool(const nlohmann::json& arguments, Studio& studio) {
    removeAnnotation(studio, AnnotationID(requiredInt(arguments, "annotation")));
    return ok();
}

nlohmann::json suggestedRejectsTool(const nlohmann::json& arguments, Studio& studio) {
    // Always the default cuts, so the answer matches suggested:reject in search.
    const std::vector<Suggestion> found = suggestedRejects(studio, ProjectID(requiredInt(arguments, "project")));
    nlohmann::json suggestions = nlohmann::json::array();
    for (const Suggestion& suggestion : found) suggestions.push_back(suggestionJSON(suggestion));
    return {{"suggestions", suggestions}, {"summary", RejectSuggestions::arrange(found)}};
}

} // namespace

Area notesTools() {
    static constexpr Tool tools[] = {
        {"set_rejected", setRejectedTool},
        {"add_tags", addTagsTool},
        {"remove_tags", removeTagsTool},
        {"add_annotation", addAnnotationTool},
        {"notes", notesTool},
        {"set_annotation", setAnnotationTool},
        {"remove_annotation", removeAnnotationTool},
        {"suggested_rejects", suggestedRejectsTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
