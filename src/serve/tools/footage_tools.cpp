/*
 * Brings media into projects, reports how indexing stands, and changes whether it runs and which
 * language speech is transcribed in. Tool functions turn JSON arguments into ids, paths and flags,
 * call the core or the store, and pass the result to an encoder that builds the answer. Values
 * that may be missing mostly go through orNull, so their keys stay in place with null. add_media
 * can answer while files are still arriving, and status is where a client then follows the import
 * and the indexing. The Studio holds all the shared state: the indexer, the store, the footage and
 * the undo manager.
 */
#include "serve/tools/footage_tools.h"

#include <filesystem>
#include <unordered_set>
#include <vector>

#include "core/footage/add_media.h"
#include "core/footage/existing_footage.h"
#include "core/footage/footage_state.h"
#include "core/footage/reachability.h"
#include "core/indexing/failed_clips.h"
#include "core/indexing/indexer.h"
#include "core/indexing/indexing_report.h"
#include "core/indexing/progress.h"
#include "core/indexing/speech_language_setting.h"
#include "core/stacks/voice_notes.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "media/voice_dictation.h"
#include "serve/mcp_tools.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/transcripts.h"

namespace tarnix::MCPTools {

namespace {

// write runs only when there is a value, so it may take the bare type without a check. Both arms
// are made json because a conditional needs one type. The overloads that follow call this one with
// two arguments, so they do not call themselves.
template <typename Value, typename Write>
nlohmann::json orNull(const std::optional<Value>& value, Write write) {
    return value ? nlohmann::json(write(*value)) : nlohmann::json(nullptr);
}

// For numbers that need no conversion. A whole number should bring its own write, as position
// does: an optional integer passed here would convert to an optional double, and 3 would be
// written as 3.0.
nlohmann::json orNull(const std::optional<double>& value) {
    return orNull(value, [](double number) { return number; });
}

// A stage status goes out as its text; null means the row has no status for that stage.
nlohmann::json orNull(const std::optional<StageStatus>& status) {
    return orNull(status, [](StageStatus known) { return toText(known); });
}

// The offline set is passed in so that a caller listing many clips works it out once and each clip
// costs one lookup.
nlohmann::json clipJSON(const Clip& clip, const std::unordered_set<ClipID>& offline) {
    return {{"id", clip.id.raw},
            {"filename", clip.filename},
            {"path", clip.path},
            {"duration", clip.duration},
            {"kind", toText(clip.kind)},
            {"indexState", toText(clip.indexState)},
            {"offline", offline.contains(clip.id)}};
}

// Every member is always there, null where the row has no value.
nlohmann::json indexingClipJSON(const IndexingClip& row) {
    return {
        {"id", row.clip.raw},
        {"filename", row.filename},
        {"project", row.project.raw},
        {"drive",
         orNull(row.drive,
                [](const IndexingDrive& drive) {
                    // The type is named because a lambda cannot deduce its return type from a bare
                    // braced list. The drive becomes an object of its own, or null as a whole when
                    // the row has none.
                    return nlohmann::json{{"id", drive.id.raw}, {"name", drive.name}, {"connected", drive.connected}};
                })},
        {"duration", row.duration},
        {"kind", toText(row.kind)},
        {"pictures", orNull(row.pictures)},
        {"speech", orNull(row.speech)},
        {"faces", orNull(row.faces)},
        {"speakers", orNull(row.speakers)},
        {"preview", orNull(row.preview)},
        {"group", toText(row.group)},
        {"position", orNull(row.position, [](std::int64_t position) { return position; })},
        {"claim", toText(row.claim)},
        {"checkpoint", orNull(row.checkpoint)},
        {"decoded", orNull(row.decoded)},
        {"reason", orNull(row.reason, [](const std::string& reason) { return reason; })},
        {"copying", row.copying},
        {"changed", orNull(row.changed, [](const std::string& sentence) { return sentence; })}};
}

// Encodes one finished report, so the counts, progress and rows of an answer all come from the
// same call to indexing(). Within progress, eta, rate and waiting can be null; the other members
// are written as they stand.
nlohmann::json indexingJSON(const IndexingReport& report) {
    const IndexingCounts& counts = report.counts;
    const IndexProgress& progress = report.progress;
    nlohmann::json clips = nlohmann::json::array();
    for (const IndexingClip& row : report.clips) clips.push_back(indexingClipJSON(row));
    return {{"paused", report.paused},
            {"facesEnabled", report.facesEnabled},
            {"counts",
             {{"clips", counts.clips},
              {"indexed", counts.indexed},
              {"working", counts.working},
              {"queued", counts.queued},
              {"offline", counts.offline},
              {"failed", counts.failed},
              {"secondsLeft", counts.secondsLeft}}},
            {"progress",
             {{"clipsDone", progress.clipsDone},
              {"clipsTotal", progress.clipsTotal},
              {"fraction", progress.fraction},
              {"secondsProgressed", progress.secondsProgressed},
              {"secondsTotal", progress.secondsTotal},
              {"inFlight", progress.inFlight},
              {"audioDone", progress.audioDone},
              {"audioTotal", progress.audioTotal},
              {"facesDone", progress.facesDone},
              {"facesTotal", progress.facesTotal},
              {"proxyDone", progress.proxyDone},
              {"proxyTotal", progress.proxyTotal},
              {"eta", orNull(progress.eta)},
              {"rate", orNull(progress.rate)},
              {"waiting", orNull(progress.waiting, [](const std::string& sentence) { return sentence; })}}},
            {"clips", clips}};
}

// These words are part of what clients read, so they are spelled out here and do not follow a
// renamed enumerator. They are literals, so the views returned stay valid.
std::string_view stageName(IndexProgress::Stage stage) {
    switch (stage) {
    case IndexProgress::Stage::probing:
        return "probing";
    case IndexProgress::Stage::visual:
        return "visual";
    case IndexProgress::Stage::audio:
        return "audio";
    case IndexProgress::Stage::faces:
        return "faces";
    }
    // Reached only by a value that is none of the enumerators. With no default case in the switch,
    // a compiler that warns about unhandled enumerators can point out a stage added later.
    return "visual";
}

nlohmann::json statusJSON(Studio& studio) {
    // The progress and the pending work are read one after the other, so the indexer may move on
    // between them. Pending work therefore decides both active and idle: with pending at 0 the
    // stage is "idle", even if the snapshot says audio.
    const IndexProgress snapshot = progress(studio.indexer);
    const std::int64_t pending =
        studio.indexer.withState([](const Indexer::State& state) { return pendingWork(state); });
    // The total over all the project summaries: two projects with 2 and 3 failed clips give 5.
    // status takes no project, so a client wanting the clips themselves asks failed_clips.
    std::int64_t failed = 0;
    for (const auto& [project, summary] : projectSummaries(studio)) failed += summary.failed;
    const UndoManager& undo = studio.undoManager;
    return {
        {"indexing",
         {{"active", pending != 0},
          {"done", snapshot.clipsDone},
          {"total", snapshot.clipsTotal},
          // A snapshot taken as the last clip finished may still name a stage.
          {"stage", pending == 0 ? std::string_view("idle") : stageName(snapshot.stage)},
          {"etaSeconds", orNull(snapshot.eta)},
          {"failed", failed},
          // Why indexing waits, while it waits for something the user can
          // mend.
          {"waiting", orNull(snapshot.waiting, [](const std::string& sentence) { return sentence; })},
          // Imports whose folders files are still arriving in, looked at
          // until they stop changing: more of their clips may come.
          {"arriving", studio.footage.arrivalsAwaited}}},
        {"generation", {{"index", indexGeneration(studio)}, {"stacks", studio.stacksGeneration}}},
        {"undo",
         {{"canUndo", undo.canUndo()},
          {"undoName", undo.undoActionName()},
          {"canRedo", undo.canRedo()},
          {"redoName", undo.redoActionName()}}},
        {"dictation", {{"available", studio.adapters.dictation != nullptr}, {"listening", isTakingVoiceNote(studio)}}}};
}

// Empty when no project was named. The callers hand the optional straight to the core, so no
// default project is put in here.
std::optional<ProjectID> optionalProject(const nlohmann::json& arguments, Studio& studio) {
    return optionalID<ProjectID>(arguments, "project", studio);
}

// A language of this level's own: a non-empty string; anything else means
// the level follows the one above.
std::optional<std::string> optionalLanguage(const nlohmann::json& arguments) {
    std::optional<std::string> language = optionalString(arguments, "language");
    // Absent and empty come out alike, and this matters when setting: set_speech_language without
    // a language does not leave the setting alone, it makes the level follow the one above.
    if (language && language->empty()) return std::nullopt;
    return language;
}

// The import is made once for all the paths, and the answer describes that one result. added is
// the length of the same list that clips gives the ids of, so the two always agree.
nlohmann::json addMediaTool(const nlohmann::json& arguments, Studio& studio) {
    const ProjectID project = requiredID<ProjectID>(arguments, "project", studio);
    std::vector<std::filesystem::path> paths;
    for (const std::string& path : requiredStrings(arguments, "paths", "Add", mostListed)) paths.emplace_back(path);
    const MediaImport import = addMedia(studio, paths, std::optional<ProjectID>(project));
    nlohmann::json clips = nlohmann::json::array();
    for (const Clip& clip : import.added) clips.push_back(clip.id.raw);
    // An object and not an array: each extension is a key with its count as the value, so nothing
    // skipped gives {} where a default json would give null.
    nlohmann::json skipped = nlohmann::json::object();
    for (const auto& [extension, count] : import.skipped) skipped[extension] = count;
    // While files still arrive in a folder given, those that came are added
    // each time it has stood still; status counts the imports still looked
    // at.
    return {{"added", import.added.size()},
            {"clips", clips},
            {"alreadyThere", import.alreadyThere},
            {"skipped", skipped},
            {"arriving", import.stillArriving}};
}

// A clip can have failed in several stages, so they are listed by name, while the reason is a
// single text for the clip.
nlohmann::json failedClipJSON(const ClipFailure& failure) {
    nlohmann::json stages = nlohmann::json::array();
    for (FailedClip::Stage stage : failure.stages) stages.push_back(toText(stage));
    return {{"id", failure.clip.id.raw},
            {"filename", failure.clip.filename},
            {"path", failure.clip.path},
            {"stages", stages},
            {"reason", failure.reason}};
}

nlohmann::json failedClipsTool(const nlohmann::json& arguments, Studio& studio) {
    nlohmann::json clips = nlohmann::json::array();
    for (const ClipFailure& failure : failedClips(studio, optionalProject(arguments, studio)))
        clips.push_back(failedClipJSON(failure));
    return {{"clips", clips}};
}

// Leaving clips out passes an empty optional, which is not the same as passing an empty list; the
// difference is kept for retryFailed to act on. queued is whatever it returns.
nlohmann::json retryFailedTool(const nlohmann::json& arguments, Studio& studio) {
    return {{"queued", retryFailed(studio, optionalIDs<ClipID>(arguments, "clips", studio))}};
}

// The report is a temporary that lives until the whole expression is done, so the references
// indexingJSON takes into it stay good while the answer is built.
nlohmann::json indexingTool(const nlohmann::json& arguments, Studio& studio) {
    return indexingJSON(indexing(studio, optionalProject(arguments, studio)));
}

// The arguments go unnamed because none are read, but they must stay in the signature for the
// function to fit the tool table. statusTool is the same.
nlohmann::json indexingPausedTool(const nlohmann::json&, Studio& studio) {
    return {{"paused", indexingPaused(studio)}};
}

// The flag is required, so a call sets a definite state and is no toggle: sending the same value
// twice asks for the same thing.
nlohmann::json setIndexingPausedTool(const nlohmann::json& arguments, Studio& studio) {
    setIndexingPaused(studio, requiredBool(arguments, "paused"));
    return ok();
}

nlohmann::json clipsTool(const nlohmann::json& arguments, Studio& studio) {
    const std::vector<Clip> clips = clipsIn(*studio.store, requiredID<ProjectID>(arguments, "project", studio));
    // Worked out once for the whole list, before the loop, and then looked up by id for each clip.
    const std::unordered_set<ClipID> offline = offlineClips(studio, clips);
    nlohmann::json answer = nlohmann::json::array();
    for (const Clip& clip : clips) answer.push_back(clipJSON(clip, offline));
    return {{"clips", answer}};
}

// Takes a clip or a shot and answers for a clip either way. A shot only serves to find its clip:
// the segments are those of the whole clip, not cut to the shot, and the clip id in the answer
// tells the client which one it was.
nlohmann::json transcriptTool(const nlohmann::json& arguments, Studio& studio) {
    std::optional<ClipID> id = optionalID<ClipID>(arguments, "clip", studio);
    // The clip wins when both are given, and the shot argument is then not read at all.
    if (!id)
        if (const auto shotID = optionalID<ShotID>(arguments, "shot", studio))
            id = existingShot(studio, *shotID).clipID;
    // Reached when neither id was given, so the message offers both ways to ask. Past this point
    // id holds a value and can be followed without a check.
    if (!id) throw invalidArgument("clip", "a clip id, or shot a shot id");
    nlohmann::json segments = nlohmann::json::array();
    // Words are nested in their segment with their own start and end. A segment without words
    // still has the key, with an empty array.
    for (const TranscriptSegment& segment : transcript(*studio.store, *id)) {
        nlohmann::json words = nlohmann::json::array();
        for (const TranscriptWord& word : segment.words)
            words.push_back({{"start", word.range.start}, {"end", word.range.end}, {"text", word.text}});
        segments.push_back(
            {{"start", segment.range.start}, {"end", segment.range.end}, {"text", segment.text}, {"words", words}});
    }
    return {{"clip", id->raw}, {"segments", segments}};
}

nlohmann::json statusTool(const nlohmann::json&, Studio& studio) { return statusJSON(studio); }

// Reads and never sets. own is null when this level has no language of its own, while effective is
// the one that applies, so a client needs both to show an inherited choice.
nlohmann::json speechLanguageTool(const nlohmann::json& arguments, Studio& studio) {
    const std::optional<ProjectID> project = optionalProject(arguments, studio);
    const SpeechLanguageSetting setting = speechLanguage(studio, project);
    nlohmann::json languages = nlohmann::json::array();
    for (const SpeechLanguageOption& option : setting.options)
        languages.push_back({{"id", option.id}, {"name", option.name}, {"status", toText(option.status)}});
    nlohmann::json answer{{"own", orNull(setting.own, [](const std::string& own) { return own; })},
                          {"effective", setting.effective},
                          {"languages", languages}};
    // Naming a language asks what switching to it would mean, without switching. The test is on
    // the key because optionalLanguage gives the same empty result for a missing language and an
    // empty one: an empty one asks about following the level above, a missing one asks nothing.
    if (arguments.is_object() && arguments.contains("language"))
        answer["retranscribe"] = clipsTranscribedDifferently(studio, project, optionalLanguage(arguments));
    return answer;
}

nlohmann::json setSpeechLanguageTool(const nlohmann::json& arguments, Studio& studio) {
    // Required and read first, so a client has to say whether audio already indexed is to be done
    // again before the language is changed. queued and busy report what came of that choice.
    const bool reindexAudio = requiredBool(arguments, "reindexAudio");
    const Reindexed reindexed =
        setSpeechLanguage(studio, optionalProject(arguments, studio), optionalLanguage(arguments), reindexAudio);
    return {{"ok", true}, {"queued", reindexed.queued}, {"busy", reindexed.busy}};
}

} // namespace

// The names here are the ones clients call. The table is static so that the Area returned can
// refer to it after the function ends; a new tool needs its function defined earlier in the
// unnamed namespace and a row here.
Area footageTools() {
    static constexpr Tool tools[] = {
        {"add_media", addMediaTool},
        {"failed_clips", failedClipsTool},
        {"retry_failed", retryFailedTool},
        {"indexing", indexingTool},
        {"indexing_paused", indexingPausedTool},
        {"set_indexing_paused", setIndexingPausedTool},
        {"clips", clipsTool},
        {"transcript", transcriptTool},
        {"status", statusTool},
        {"speech_language", speechLanguageTool},
        {"set_speech_language", setSpeechLanguageTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
