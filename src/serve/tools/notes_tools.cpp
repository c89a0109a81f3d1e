/*
 * Serves the tool calls that reject shots, tag clips, keep notes on shots, list suggested rejects
 * and export an edit. Each handler reads its JSON arguments into typed ids and values, calls a
 * studio command and encodes what came back. Input that can't be read leaves as an exception,
 * thrown before the command runs, so a refused call changes nothing. The two exports share the
 * helpers for the format word, the library path, the hand-off file and the list of changed clips.
 * notesTools() ties the public tool names to the handlers.
 */
#include "serve/tools/notes_tools.h"

#include <filesystem>

#include "core/labels/tag_commands.h"
#include "core/search/reject_candidates.h"
#include "core/search/reject_commands.h"
#include "core/stacks/annotation_commands.h"
#include "core/stacks/export_destination.h"
#include "core/stacks/export_documents.h"
#include "core/stacks/stack_export.h"
#include "core/studio/hand_off.h"
#include "domain/base/file_url.h"
#include "domain/editorial/export_options.h"
#include "domain/editorial/reject_suggestions.h"

namespace tarnix::MCPTools {

namespace {

// The id given here is what set_annotation and remove_annotation expect as "annotation".
nlohmann::json noteJSON(const Annotation& note) {
    return {{"id", note.id.raw},
            {"shot", note.shotID.raw},
            {"start", note.range.start},
            {"end", note.range.end},
            {"text", note.text}};
}

// Names the shot and its range "shot", "in" and "out", the same keys export_ranges reads. The
// reason goes out in two forms, one from toText and one from singularText.
nlohmann::json suggestionJSON(const Suggestion& suggestion) {
    return {{"shot", suggestion.shot.id.raw},         {"clip", suggestion.clip.id.raw},
            {"file", suggestion.clip.filename},       {"in", suggestion.shot.range.start},
            {"out", suggestion.shot.range.end},       {"reason", toText(suggestion.reason)},
            {"says", singularText(suggestion.reason)}};
}

nlohmann::json setRejectedTool(const nlohmann::json& arguments, Studio& studio) {
    const auto shots = requiredIDs<ShotID>(arguments, "shots", studio);
    // A missing flag is refused instead of defaulting, because either default would change the
    // shots in a way the caller never asked for.
    const auto rejected = optionalBool(arguments, "rejected");
    if (!rejected) throw JSONRPC::Failure(JSONRPC::invalidParams, "rejected must be a boolean");
    rejectShots(studio, shots, *rejected);
    // Counts the ids read from the call, whether or not a shot's state changed.
    return {{"ok", true}, {"shots", shots.size()}};
}

// Every tag is written for every clip: with at most mostListed clips, a
// call writes at most a million rows.
constexpr std::size_t mostTags = 100;

nlohmann::json addTagsTool(const nlohmann::json& arguments, Studio& studio) {
    const auto words = requiredStrings(arguments, "tags", "Add", mostTags);
    // The clip ids are read while the call's arguments are evaluated, so a bad clip list throws
    // before any tag is written.
    addTags(studio, words, requiredIDs<ClipID>(arguments, "clips", studio, "Add"));
    return ok();
}

nlohmann::json removeTagsTool(const nlohmann::json& arguments, Studio& studio) {
    // Shares the cap of add_tags, so a list of 100 tags that could be added in one call can be
    // removed in one call too.
    const auto words = requiredStrings(arguments, "tags", "Give", mostTags);
    removeTags(studio, words, requiredIDs<ClipID>(arguments, "clips", studio));
    return ok();
}

nlohmann::json addAnnotationTool(const nlohmann::json& arguments, Studio& studio) {
    const ShotID shot = requiredID<ShotID>(arguments, "shot", studio);
    const double start = requiredNumber(arguments, "start");
    const double end = requiredNumber(arguments, "end");
    const std::string text = requiredString(arguments, "text");
    const Annotation note = addAnnotation(studio, shot, TimeRange{start, end}, text);
    // Answers with the text of the note that addAnnotation returned, not with the argument, so the
    // caller sees what the command made of it.
    return {{"id", note.id.raw}, {"text", note.text}};
}

nlohmann::json notesTool(const nlohmann::json& arguments, Studio& studio) {
    // Made an array up front: a default JSON value is null, and a shot without notes would then
    // answer null instead of an empty list.
    nlohmann::json notes = nlohmann::json::array();
    for (const Annotation& note : annotations(studio, requiredID<ShotID>(arguments, "shot", studio)))
        notes.push_back(noteJSON(note));
    return {{"notes", notes}};
}

nlohmann::json setAnnotationTool(const nlohmann::json& arguments, Studio& studio) {
    // Read by hand: the empty text is the way to delete the note.
    const auto text = optionalString(arguments, "text");
    // Absent and empty must stay apart here. Without this check, a caller who forgot "text" could
    // not be told from one who wants the note deleted.
    if (!text) throw invalidArgument("text", "a string, empty to delete the note");
    setAnnotation(studio, requiredID<AnnotationID>(arguments, "annotation", studio), *text);
    return ok();
}

nlohmann::json removeAnnotationTool(const nlohmann::json& arguments, Studio& studio) {
    removeAnnotation(studio, requiredID<AnnotationID>(arguments, "annotation", studio));
    return ok();
}

nlohmann::json suggestedRejectsTool(const nlohmann::json& arguments, Studio& studio) {
    // Always the default cuts, so the answer matches suggested:reject in search.
    const std::vector<Suggestion> found = suggestedRejects(studio, requiredID<ProjectID>(arguments, "project", studio));
    // The found list is walked for the rows and then handed to arrange, so rows and summary
    // describe the same suggestions.
    nlohmann::json suggestions = nlohmann::json::array();
    for (const Suggestion& suggestion : found) suggestions.push_back(suggestionJSON(suggestion));
    return {{"suggestions", suggestions}, {"summary", RejectSuggestions::arrange(found)}};
}

// "finalCut, premiere, resolve": every format's word in case order.
std::string formatWords() {
    // Built from allExportFormats, so the error message follows that list when a format is added.
    // The separator goes in front of each word but the first, which leaves none at the end.
    std::string words;
    for (ExportFormat format : allExportFormats) {
        if (!words.empty()) words += ", ";
        words += toText(format);
    }
    return words;
}

// The format's word exactly as written, letter case included.
ExportFormat exportFormat(const nlohmann::json& arguments) {
    // Two failures are possible: a missing "format" throws inside requiredString, and an unknown
    // word falls through to the message that lists the valid ones.
    if (const auto format = exportFormatFromText(requiredString(arguments, "format"))) return *format;
    throw JSONRPC::Failure(JSONRPC::invalidParams, "format must be one of " + formatWords());
}

// A "file:" URL gives its path, or none when it is no URL; other text is a
// path already.
std::optional<std::string> libraryPath(const nlohmann::json& arguments) {
    const auto text = optionalString(arguments, "library");
    // An empty string counts as not given, so a caller can send the key without naming a library.
    if (!text || text->empty()) return std::nullopt;
    // The result of filePath is returned as it is. A "file:" text it can't read therefore ends as
    // no library, not as an error.
    if (text->starts_with("file:")) return filePath(*text);
    return text;
}

// Longer handles than an hour of footage either side mean nothing to an
// editor, and past them the number is a caller's mistake.
constexpr double mostHandleSeconds = 3'600;
// The same number as 3,600 seconds at 24 frames a second. At 25 frames a second the frame cap is
// reached a little earlier, after 3,456 seconds.
constexpr std::int64_t mostHandleFrames = 86'400;

// Passes handles through unchanged or throws; a value over the cap is never cut down to it. get_if
// gives null for the alternative not held, so at most one of the two pointers is set and only that
// unit's cap applies.
ExportHandles boundedHandles(ExportHandles handles) {
    const auto* frames = std::get_if<ExportHandles::Frames>(&handles.value);
    const auto* seconds = std::get_if<ExportHandles::Seconds>(&handles.value);
    // The seconds test is written as "not at most" so that NaN is refused as well, since every
    // comparison with NaN is false. Exactly 3600 passes and 3600.5 does not.
    if ((frames && frames->count > mostHandleFrames) || (seconds && !(seconds->value <= mostHandleSeconds)))
        throw JSONRPC::Failure(JSONRPC::invalidParams, "handles can be at most 3600 seconds, or 86400 frames");
    return handles;
}

// Whole frames win over "handles" whenever they are given, 0 included.
ExportHandles exportHandles(const nlohmann::json& arguments) {
    // Returning here means "handles" isn't even looked at once frames are given. A negative count
    // is treated like 0: both give the default ExportHandles.
    if (const auto frames = optionalInt(arguments, "handleFrames"))
        return boundedHandles(*frames > 0 ? ExportHandles{ExportHandles::Frames{*frames}} : ExportHandles{});
    // Looked up directly because the value may be a number or a string, which no single typed
    // helper covers.
    const auto given = arguments.find("handles");
    if (given == arguments.end()) return {};
    if (given->is_number()) {
        const double seconds = given->get<double>();
        // 2.5 becomes handles of 2.5 seconds, while 0 or a negative number gives the default
        // ExportHandles.
        return boundedHandles(seconds > 0 ? ExportHandles{ExportHandles::Seconds{seconds}} : ExportHandles{});
    }
    // Any other JSON type, such as null or a boolean, counts as not given. Only a string that
    // fails to parse is reported as an error.
    if (!given->is_string()) return {};
    if (const auto parsed = ExportHandles::parse(given->get_ref<const std::string&>())) return boundedHandles(*parsed);
    throw JSONRPC::Failure(JSONRPC::invalidParams, "handles is seconds, or frames written like 12f");
}

// A new file of the hand-off folder, under a name no export used before.
std::filesystem::path handOffFile(ExportFormat format) {
    return HandOff::newFile(fileExtension(format), HandOff::folder(), Date::now());
}

// The clips of the document said changed, by file name, and the sentence
// saying so (null without any), as the indexing tool's rows say it.
void addChangedClips(nlohmann::json& answer, const std::vector<std::string>& names) {
    // Both keys are always present: without changed clips the list is empty and the sentence null,
    // so a caller need not test for missing keys.
    answer["changed_clips"] = names;
    const std::optional<std::string> sentence = changedClipsSentence(names);
    // Both branches are spelled as JSON values because the conditional needs one common type for
    // text and null.
    answer["changed"] = sentence ? nlohmann::json(*sentence) : nlohmann::json(nullptr);
}

nlohmann::json exportStacksTool(const nlohmann::json& arguments, Studio& studio) {
    const ExportFormat format = exportFormat(arguments);
    const auto stacks = requiredIDs<StackID>(arguments, "stacks", studio);
    const auto destination = optionalString(arguments, "destination");
    ExportOptions options;
    options.handles = exportHandles(arguments);
    // An empty start is skipped and leaves the default of ExportOptions in place.
    if (const auto start = optionalString(arguments, "timelineStart"); start && !start->empty())
        options.timelineStart = *start;
    options.multicam = optionalBool(arguments, "multicam").value_or(false);
    options.alternates = optionalBool(arguments, "alternates").value_or(false);
    options.library = libraryPath(arguments);
    // Taken as given: the export refuses what it must not write over.
    const std::filesystem::path to =
        destination && !destination->empty() ? std::filesystem::path(*destination) : handOffFile(format);
    // All arguments have been read by now, so a bad handle or stack id fails before the export
    // begins.
    const StackExport exported = exportStacks(studio, stacks, to, format, options);
    // The path is sent back because the caller may not have chosen it. The handles are those in
    // force after the checks, written by argument().
    nlohmann::json answer = {{"ok", true}, {"path", to.string()}, {"handles", options.handles.argument()}};
    addChangedClips(answer, exported.changedClips);
    return answer;
}

nlohmann::json exportRangesTool(const nlohmann::json& arguments, Studio& studio) {
    const ExportFormat format = exportFormat(arguments);
    // Ranges keep the order of the call, and a shot listed twice stays in twice. One bad item
    // throws and ends the whole export.
    std::vector<ShotRange> selects;
    for (const nlohmann::json& item : requiredObjects(arguments, "ranges", "a non-empty array of {shot, in, out}")) {
        const ShotID shot = requiredID<ShotID>(item, "shot", studio);
        const double in = requiredNumber(item, "in");
        const double out = requiredNumber(item, "out");
        selects.push_back({shot, {in, out}});
    }
    auto event = optionalString(arguments, "event");
    // An empty event name is turned into none, so exportRanges sees one form of "not given".
    if (event && event->empty()) event.reset();
    const RangesExport exported = exportRanges(studio, selects, format, event, libraryPath(arguments));
    nlohmann::json answer;
    // The document is already complete in memory; "write" only decides whether it goes to a
    // hand-off file and its path is returned, or the text itself is returned as "xml".
    if (optionalBool(arguments, "write").value_or(false)) {
        const std::filesystem::path to = handOffFile(format);
        writeDocument(to, exported.text);
        answer = {{"path", to.string()}, {"format", toText(format)}};
    } else {
        answer = {{"xml", exported.text}, {"format", toText(format)}};
    }
    addChangedClips(answer, exported.changedClips);
    return answer;
}

} // namespace

// The strings in the table are the names callers use, so changing one changes the interface.
// Static storage keeps the table alive after the return, so an Area that only points at it stays
// valid.
Area notesTools() {
    static constexpr Tool tools[] = {
        {"set_rejected", setRejectedTool},
        {"add_tags", addTagsTool},
        {"remove_tags", removeTagsTool},
        {"add_annotation", addAnnotationTool},
        {"notes", notesTool},
        {"set_annotation", setAnnotationTool},
        {"remove_annotation", removeAnnotationTool},
        {"export_stacks", exportStacksTool},
        {"export_ranges", exportRangesTool},
        {"suggested_rejects", suggestedRejectsTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
