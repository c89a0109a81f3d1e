/*
 * Turns a fixed table of tool names, descriptions and inputs into the JSON definitions an MCP
 * client reads. A row's inputs go through schemaOf(), which makes a JSON Schema for each, and
 * definition() wraps the results into one object. toolDefinitions() does this for the whole table
 * and appends what exploreCatalog() supplies; toolCatalog() then keeps those that MCPTools::owns()
 * accepts. The table is the one piece of lasting state: it is built on first use and only read
 * afterwards, while the JSON is built afresh on each call. Nothing here runs a tool or checks a
 * call's arguments.
 */
#include "serve/tool_catalog.h"

#include "core/studio/studio.h"
#include "serve/mcp_tools.h"
#include "serve/tools/explore_tools.h"

namespace tarnix {

namespace {

// One argument of a tool, as a row of the table spells it. The rows fill it by position (key,
// type, description, required), so the order of the fields is part of the table's format. The
// first three are all string views: swapping two of them, here or in a row, still compiles and
// only shows up in the published schema.
struct InputText {
    // The name a caller passes the argument under. It becomes the property's key in the schema
    // and, for a required input, an entry in "required", so it has to be unique within its tool: a
    // second input with the same key would replace the first one's schema in definition(), yet be
    // listed twice if both are required.
    std::string_view key;
    // "string", "integer", "number", "boolean", or "array of " one of
    // "integer", "string" and "object".
    std::string_view type;
    // The only place a default or a limit is told to the caller, since the schema made from this
    // has no "default", "minimum" or "enum". The same key can differ between tools: "limit" is
    // described as 20 for search, 8 for complete and 6 for steering. When a tool's handling of an
    // argument changes, this wording has to change with it.
    std::string_view description;
    // A row that leaves this out describes an optional input. Inputs that stand in for one another
    // are optional too, because "required" cannot say "one of these": transcript takes a clip or a
    // shot, so both are false and its description carries the rule. The schema alone therefore
    // accepts a transcript call with neither.
    bool required = false;
};

// One row of the table, filled by position like its inputs. It holds views rather than strings,
// which works because the rows are string literals that live as long as the program; text built at
// run time would need an owner that outlives the table.
struct ToolText {
    // Also the key that objectItems() compares and that toolCatalog() hands to MCPTools::owns(),
    // so a rename has to reach those as well. Other rows mention tools by name in their
    // descriptions, for instance start_voice_note points to voice_note_status, finish_voice_note
    // and cancel_voice_note, and those mentions are plain text that no compiler checks.
    std::string_view name;
    // Carries what the schema has no field for. Whether a tool is read-only, can be undone or
    // needs the source drive is said in these words alone, because definition() publishes just a
    // name, a description and an input schema.
    std::string_view description;
    // Empty for a tool that takes no arguments, such as undo; it is still published with a schema,
    // one with no properties. The order of the inputs survives only in the "required" list, since
    // nlohmann::json keeps the keys of an object sorted.
    std::vector<InputText> inputs;
};

// Every tool the endpoint can offer, in the catalogue's order; areas
// interleave. The descriptions are written for a language model.
const std::vector<ToolText>& toolTexts() {
    // Built once, on the first call, and C++ makes that safe even if two threads arrive together.
    // The order of the rows is the order of the published list. Neighbouring literals are joined
    // with nothing between them, so each piece of a long description ends in its own space;
    // without it two words run together. A comma lost between two strings joins them in the same
    // way and shifts the fields after it.
    static const std::vector<ToolText> tools = {
        {"search",
         "Find shots by plain-language description. Returns the moment that matched and a suggested in/out for each, "
         "which add_range takes as-is.",
         {{"query", "string",
           "What to look for. Supports filter tokens: kind:, tag:, person:, subject:, framing:, dur:>3, rejected:yes, "
           "takes:<shot>. Empty browses every shot in scope.",
           true},
          {"project", "integer", "Project id. Omit to search every project in scope.", false},
          {"limit", "integer", "How many results, default 20.", false},
          {"offset", "integer",
           "Skip this many results first, for the next page. The same query and limit give the same pages.", false},
          {"unit", "string",
           "\"moments\" (default): one result per matched shot. \"clips\": one result per clip, opened on its best "
           "moment, with every matched moment in it as `moments`.",
           false}}},
        {"complete",
         "What a half-typed query can be completed to: the people, tags, camera names, labels and spoken words in this "
         "studio that start with it, with the shots behind each. Read-only. Use it to find out what a studio actually "
         "calls its footage before searching it.",
         {{"text", "string", "What has been typed so far, e.g. \"bri\" or \"subject:br\".", true},
          {"project", "integer", "Project id. Omit to use every project in scope.", false},
          {"limit", "integer", "How many completions, default 8.", false}}},
        {"steering",
         "The refinements worth offering for a query: the values that would most change what it returns, biggest split "
         "first. Read-only.",
         {{"query", "string", "The query to narrow, as it would be passed to search.", true},
          {"project", "integer", "Project id. Omit to use every project in scope.", false},
          {"limit", "integer", "How many refinements, default 6.", false}}},
        {"saved_searches", "List the searches kept by name, in order. Run one by passing its query to search.", {}},
        {"save_search",
         "Keep a query under a name. The query is kept as typed, filter tokens included; it covers whichever projects "
         "are in search when it runs.",
         {{"name", "string", "What to call it. Unique, ignoring case.", true},
          {"query", "string", "The search text, as it would be passed to search.", true}}},
        {"rename_saved_search",
         "Give a saved search a new name. Undoable.",
         {{"search", "integer", "Saved search id.", true},
          {"name", "string", "The new name. Unique, ignoring case.", true}}},
        {"remove_saved_search",
         "Delete a saved search. Undo puts it back where it was.",
         {{"search", "integer", "Saved search id.", true}}},
        {"reorder_saved_searches",
         "Move saved searches, in the order given, to a position in the list of saved searches. Undoable.",
         {{"searches", "array of integer", "Saved search ids, in the order they should land.", true},
          {"position", "integer", "Zero-based position among the others.", true}}},
        {"projects",
         "The studio's projects: each with its id, name and tags, whether it is picked for search, and when it was "
         "made and last opened. Read-only.",
         {}},
        {"create_project",
         "Create a project, one shoot. It is not picked; make it current or pick it to search it.",
         {{"name", "string", "What to call it.", true}}},
        {"scope",
         "What a search covers when it names no project: this project, the picked ones, or everything, and which "
         "project is current.",
         {}},
        {"set_scope",
         "Choose what a search covers when it names no project. The window searches the same set.",
         {{"focus", "string", "project, picked or everything.", true}}},
        {"set_current_project",
         "Make a project current: the one stacks are made in, footage is added to, and This Project searches.",
         {{"project", "integer", "Project id.", true}}},
        {"elsewhere",
         "How many shots outside the current project would have made its first page for a query, and in which "
         "projects. Read-only. Only for descriptions; filters are not asked.",
         {{"query", "string", "The query, as it would be passed to search.", true}}},
        {"studio_summary",
         "Where the studio lies on disk, how much room its index and previews take, and how many projects, clips, "
         "shots, stacks, people and notes it holds. Read-only.",
         {}},
        {"drives",
         "Every drive the studio has footage on: connected or not, when it was last seen, its projects, and how many "
         "of its clips still need it to be searched or reviewed. Read-only.",
         {}},
        {"back_up_studio",
         "Write a copy of the studio's database into a folder, and answer where it went.",
         {{"folder", "string", "Absolute path of the folder.", true}}},
        {"move_clips",
         "Move clips to another project. Their shots, selects, notes and rejects come with them. Undo puts them back.",
         {{"clips", "array of integer", "Clip ids.", true}, {"project", "integer", "The project they move to.", true}}},
        {"merge_projects",
         "Fold projects into one. Their clips and stacks move to it and the projects go; undo brings them back.",
         {{"projects", "array of integer", "Project ids to fold in.", true},
          {"into", "integer", "The project they fold into.", true}}},
        {"propose_projects",
         "How a drive or folder of old footage splits into shoots, by recording time and named folders, and which the "
         "studio already holds. Read-only: nothing is added.",
         {{"path", "string", "Absolute path of the drive or folder.", true}}},
        {"add_projects",
         "Add shoots as projects and index them behind whatever is already waiting. They are not picked and not "
         "current.",
         {{"shoots", "array of object", "Each {name, paths}: what to call the project and its files.", true}}},
        {"set_project_folder",
         "Choose whether a project picks up new files as they land in a folder, such as where an offload tool copies "
         "cards to.",
         {{"project", "integer", "Project id.", true},
          {"path", "string", "Absolute path of the folder.", true},
          {"following", "boolean", "True to follow it.", true}}},
        {"publish_project",
         "Write a project's index and previews beside its footage as one package, so another computer copies it in "
         "instead of indexing. Faces and named people stay out unless includingFaces.",
         {{"project", "integer", "Project id.", true},
          {"folder", "string", "Absolute path of the folder the footage is in.", true},
          {"includingFaces", "boolean", "Include faces and named people.", false},
          {"replacingOthers", "boolean", "Write over a package somebody else published there.", false}}},
        {"package_updates",
         "The copied projects whose package has been published again with more in it since they were copied. "
         "Read-only.",
         {}},
        {"update_project",
         "Copy in what is new in the package a project was copied from.",
         {{"project", "integer", "Project id.", true}}},
        {"set_project_in_search",
         "Pick a project or take it out: the Picked scope searches the picked projects and the current one.",
         {{"project", "integer", "Project id.", true}, {"inSearch", "boolean", "True to search it.", true}}},
        {"add_media",
         "Add files or folders to a project and start indexing them in the background. Answers how many clips were "
         "new, how many were already there, which camera files were left out because this build cannot read them, and "
         "whether files are still arriving in a folder given: those are added each time it has stood still, until it "
         "stops changing, even across a restart.",
         {{"project", "integer", "Project id.", true},
          {"paths", "array of string", "Absolute paths. Folders are walked.", true}}},
        {"failed_clips",
         "Clips whose indexing stopped on an error, with a sentence saying why. Footage on a drive that is not "
         "connected is not failed; it waits.",
         {{"project", "integer", "Project id. Omit for the whole studio.", false}}},
        {"retry_failed",
         "Index failed clips again: these, or every failed clip if none are given. Clips that still cannot be read are "
         "left as they are.",
         {{"clips", "array of integer", "Clip ids. Omit for every failed clip.", false}}},
        {"indexing",
         "Every clip and what indexing is doing with it: each stage (pictures, speech, faces, speakers, preview) as "
         "done, queued, working or failed, the clip's place in the queue, who holds it, how far its checkpoint has "
         "reached, why a failed one failed, which files are still being copied (read once they hold still), and "
         "which files changed since they were indexed (kept as they were for the work on their shots until a "
         "reindex). Grouped now, next, offline, failed, indexed, with the counts, the "
         "time left and whether indexing is paused. Read-only.",
         {{"project", "integer",
           "Project id. Omit for the whole studio. Queue positions still count across the studio.", false}}},
        {"indexing_paused", "Whether indexing is paused. Read-only.", {}},
        {"set_indexing_paused",
         "Pause or resume indexing, for every process in the studio. While paused nothing new starts, and a clip "
         "part-way through stops at its next checkpoint without being marked failed. Resuming picks each up where it "
         "stopped.",
         {{"paused", "boolean", "True to pause, false to go on.", true}}},
        {"clips",
         "A project's clips, each with whether it can be read right now. Read-only.",
         {{"project", "integer", "Project id.", true}}},
        {"transcript",
         "What was said in a clip: utterances with each word's start and end in seconds. Give a clip, or a shot for "
         "its clip.",
         {{"clip", "integer", "Clip id.", false}, {"shot", "integer", "Shot id, instead of clip.", false}}},
        {"status",
         "What indexing is doing, how many added folders still have files arriving, what undo would take back, and "
         "counters that move when results or stacks change.",
         {}},
        {"stacks",
         "A project's stacks, in order, with how many selects each holds. Read-only.",
         {{"project", "integer", "Project id.", true}}},
        {"stack_items",
         "The selects of a stack, in their order. Read-only.",
         {{"stack", "integer", "Stack id.", true}}},
        {"create_stack",
         "Make a named stack in a project. Undoable.",
         {{"project", "integer", "Project id.", true}, {"name", "string", "What to call it.", true}}},
        {"delete_stack",
         "Delete a stack and its selects. Undo puts both back.",
         {{"stack", "integer", "Stack id.", true}}},
        {"add_range",
         "Add a shot's in/out to a stack. Use the in and out that search suggested unless there is a reason not to.",
         {{"stack", "integer", "Stack id.", true},
          {"shot", "integer", "Shot id.", true},
          {"in", "number", "In point in seconds, within the shot.", true},
          {"out", "number", "Out point in seconds, within the shot.", true}}},
        {"set_range",
         "Change an existing select's in/out, or with shot, swap another take or angle into its place (the in/out "
         "alternates suggested).",
         {{"range", "integer", "Range id.", true},
          {"in", "number", "In point in seconds.", true},
          {"out", "number", "Out point in seconds.", true},
          {"shot", "integer", "Shot id to swap in. Omit to keep the select's shot.", false}}},
        {"set_ranges",
         "Change several selects' in/outs as one undoable step. Nothing changes if any of them would be empty or "
         "backwards.",
         {{"changes", "array of object", "One entry per select: {range, in, out}, seconds.", true}}},
        {"reorder_ranges",
         "Move selects to a position within their stack. Undoable.",
         {{"ranges", "array of integer", "Range ids.", true},
          {"stack", "integer", "Stack id.", true},
          {"position", "integer", "Zero-based position.", true}}},
        {"move_ranges",
         "Move selects into another stack, keeping their ids.",
         {{"ranges", "array of integer", "Range ids.", true},
          {"stack", "integer", "Destination stack id.", true},
          {"position", "integer", "Zero-based position, default the end.", false}}},
        {"remove_ranges",
         "Take selects out of their stack. Undoable.",
         {{"ranges", "array of integer", "Range ids.", true}}},
        {"coverage",
         "What a project's footage holds, read against the moments a shoot like it usually has (vows, first dance, "
         "details), grouped by part of the day. Each row says found, thin or missing, how many shots, takes and "
         "angles, and the selects make_stacks would put in. Read-only.",
         {{"project", "integer", "Project id.", true}}},
        {"chapters",
         "The parts of a project's day as found in its footage, in order. Their keys are what chapter: filters on. "
         "Read-only.",
         {{"project", "integer", "Project id.", true}}},
        {"add_moment",
         "Add a row to a project's Coverage: a name, and the words to look for (default: the name). A moment is a "
         "search, so a query here is anything search takes.",
         {{"project", "integer", "Project id.", true},
          {"name", "string", "What to call it, e.g. Grandpa's toast.", true},
          {"query", "string", "What to look for. Defaults to the name.", false},
          {"chapter", "string", "A part of the day key from chapters. Omit to place it by its footage.", false},
          {"limit", "integer", "The most selects it makes. Default 6.", false}}},
        {"set_moment",
         "Change a Coverage row's name, words, part of the day or limit. A shipped row's change applies to this "
         "project only.",
         {{"project", "integer", "Project id.", true},
          {"moment", "string", "The row's key, from coverage.", true},
          {"name", "string", "New name.", false},
          {"query", "string", "New words.", false},
          {"chapter", "string", "A part of the day key.", false},
          {"limit", "integer", "The most selects it makes.", false}}},
        {"remove_moment",
         "Take a row off a project's Coverage. Selects it already made stay.",
         {{"project", "integer", "Project id.", true}, {"moment", "string", "The row's key, from coverage.", true}}},
        {"shot_list",
         "A project's Coverage as a shot list: a heading for each part of the day (\"Ceremony:\"), a line a row, "
         "\"x2\" where a row makes other than six selects. Edit it and hand it to set_shot_list. Read-only.",
         {{"project", "integer", "Project id.", true}}},
        {"set_shot_list",
         "Apply an edited shot list from shot_list as one undoable step: a line moved under another heading moves to "
         "that part of the day, \"x3\" sets how many selects, a deleted line takes the row off, a new line adds one, "
         "and the lines' order becomes the rows' order. A project's own row given new words in place is renamed and "
         "keeps its selects; a shipped row given new words is taken off and the words added. Answers what changed.",
         {{"project", "integer", "Project id.", true}, {"text", "string", "The whole shot list, edited.", true}}},
        {"set_moments",
         "Change several Coverage rows the same way at once, as one undoable step: how many selects, the part of the "
         "day, and whether they take every take or angle or the best one.",
         {{"project", "integer", "Project id.", true},
          {"moments", "array of string", "Row keys from coverage.", true},
          {"limit", "integer", "The most selects each makes.", false},
          {"chapter", "string", "A part of the day key, or empty to place each by its footage.", false},
          {"takes", "string", "best or all.", false},
          {"angles", "string", "best or all.", false}}},
        {"remove_moments",
         "Take several rows off a project's Coverage as one undoable step. Selects they already made stay.",
         {{"project", "integer", "Project id.", true},
          {"moments", "array of string", "Row keys from coverage.", true}}},
        {"make_stacks",
         "Build one stack per part of the day from the project's moments: the best take and angle of each, in recorded "
         "order, each select saying why. Running it again replaces only selects nobody has touched. One undo takes it "
         "all back.",
         {{"project", "integer", "Project id.", true},
          {"moments", "array of string", "Row keys from coverage. Omit for every row.", false}}},
        {"alternates",
         "Every other version of a shot or a select: its other takes, other cameras at the same moment, and the same "
         "words said elsewhere, ranked best first with reasons. Swap one in with set_range and its shot. Read-only.",
         {{"shot", "integer", "Shot id.", false},
          {"range", "integer", "Range id, instead of shot: compare at the select's own in/out.", false}}},
        {"prep_summary",
         "Whether a project's prep is ready (indexed, synced, stacked) and what it came to: parts of the day, moments "
         "found, thin and missing, synced groups, stacks made, in numbers and as the one line the app's notification "
         "says. Read-only.",
         {{"project", "integer", "Project id.", true}}},
        {"prep_notice", "Whether the app posts a notification when a project's prep is ready. Read-only.", {}},
        {"set_prep_notice",
         "Turn the notification that a project's prep is ready on or off.",
         {{"enabled", "boolean", "True to be told.", true}}},
        {"stacks_on_index",
         "Whether stacks are made automatically when a project finishes indexing. Null until the studio has been "
         "asked.",
         {}},
        {"set_stacks_on_index",
         "Turn on or off the making of stacks when a project finishes indexing.",
         {{"enabled", "boolean", "True to make stacks automatically.", true}}},
        {"suggested_rejects",
         "The shots in a project that are probably not wanted (black frames, accidental recordings, whip pans, soft "
         "takes, false starts), each with its reason. Read-only and recomputed; nothing is rejected until set_rejected "
         "is called with them. Also reachable in search as suggested:reject.",
         {{"project", "integer", "Project id.", true}}},
        {"claim_ranges",
         "Make selects the person's own: make_stacks will no longer replace them. Their reason line stays. Trimming, "
         "moving and swapping a select already does this.",
         {{"ranges", "array of integer", "Range ids.", true}}},
        {"set_rejected",
         "Cull. Rejected shots leave search results unless a query says rejected:yes.",
         {{"shots", "array of integer", "Shot ids.", true},
          {"rejected", "boolean", "True to reject, false to put back.", true}}},
        {"add_tags",
         "Put the person's own words (tags) on clips. tag: finds them in search. Undoable.",
         {{"tags", "array of string", "Tags.", true}, {"clips", "array of integer", "Clip ids.", true}}},
        {"remove_tags",
         "Take tags off clips. Undoable.",
         {{"tags", "array of string", "Tags.", true}, {"clips", "array of integer", "Clip ids.", true}}},
        {"add_annotation",
         "Anchor a note to a time range in a shot. Notes travel into the NLE as markers.",
         {{"shot", "integer", "Shot id.", true},
          {"start", "number", "Start in seconds.", true},
          {"end", "number", "End in seconds.", true},
          {"text", "string", "The note.", true}}},
        {"notes",
         "Every note on a shot, in time order, each with its id. Read-only.",
         {{"shot", "integer", "Shot id.", true}}},
        {"set_annotation",
         "Rewrite what a note says. Empty text deletes it.",
         {{"annotation", "integer", "Note id, from notes or add_annotation.", true},
          {"text", "string", "What it should say.", true}}},
        {"remove_annotation", "Delete a note. Undo puts it back.", {{"annotation", "integer", "Note id.", true}}},
        {"export_stacks",
         "Write stacks to a file for an NLE, and answer where it went and which of its clips changed since they "
         "were indexed (changed_clips). Requires the source drive.",
         {{"stacks", "array of integer", "Stack ids.", true},
          {"format", "string", "finalCut, premiere or resolve. Premiere and Resolve share one writer.", true},
          {"destination", "string", "Absolute path to write. Omit to have one picked, which is what a panel wants.",
           false},
          {"handles", "number",
           "Seconds of extra media either side of every select, as far as the clip goes. Default 0.", false},
          {"handleFrames", "integer", "Handles in frames of each clip instead of seconds, e.g. 12. Overrides handles.",
           false},
          {"timelineStart", "string", "Timecode each timeline starts at. Default 01:00:00:00.", false},
          {"multicam", "boolean",
           "Write the sync group of a select other cameras saw as one multicam clip (Final Cut), or as a synced "
           "sequence with a camera per track and the other cameras switched off above the select (Premiere, Resolve). "
           "Default false.",
           false},
          {"alternates", "boolean",
           "Put each select's other takes and angles on disabled lanes above it. Default false.", false},
          {"library", "string",
           "Final Cut only: the library to import into, as a file URL or path, so Final Cut does not ask which one.",
           false}}},
        {"export_ranges",
         "Shots with an in and out, no stack needed, as one document for an NLE: answered as text for a panel to put "
         "on a drag, or written to a file for the NLE to import, with the clips in it that changed since they were "
         "indexed (changed_clips). Changes nothing in the studio. Requires the source drive.",
         {{"ranges", "array of object",
           "One entry per shot: {shot, in, out}, seconds, held to the clip as add_range holds them.", true},
          {"format", "string",
           "finalCut (bare clips, the way Final Cut takes a drag), premiere or resolve (a sequence of them).", true},
          {"event", "string", "Final Cut only: put the clips in this event, for an import instead of a drag.", false},
          {"library", "string", "Final Cut only: the library to import into, as a file URL or path.", false},
          {"write", "boolean",
           "Write the document to a file for the NLE to import and answer its path instead of the text. Default false.",
           false}}},
        {"start_voice_note",
         "Start listening for a spoken note. Poll voice_note_status for the words, then finish_voice_note to keep it "
         "or cancel_voice_note to drop it.",
         {{"project", "integer", "Project the note is about, so it is heard in that project's speech language.",
           false}}},
        {"voice_note_status",
         "The voice note being spoken: its words so far, whether they are settled, and the microphone level.",
         {}},
        {"finish_voice_note",
         "Stop listening and keep what was said as a note on the shot. Answers no annotation when nothing was said.",
         {{"shot", "integer", "Shot id.", true},
          {"start", "number", "Start in seconds.", true},
          {"end", "number", "End in seconds.", true}}},
        {"cancel_voice_note", "Stop listening and keep nothing.", {}},
        {"speech_language",
         "The language speech is transcribed in, for a project or (without one) the studio, and the languages this "
         "computer can use. Given a language, also says how many transcribed clips setting it would change "
         "(retranscribe); ask about reindexAudio only when that is more than zero.",
         {{"project", "integer", "Project id. Omit for the studio.", false},
          {"language", "string", "A language to set, auto, or null to follow the level above.", false}}},
        {"set_speech_language",
         "Set the language speech is transcribed in. language is an id from speech_language, auto, or null to follow "
         "the level above. reindexAudio says whether audio already transcribed is transcribed again.",
         {{"project", "integer", "Project id. Omit for the studio.", false},
          {"language", "string", "An id from speech_language, or auto.", false},
          {"reindexAudio", "boolean", "Transcribe existing audio again in this language.", true}}},
        {"usage_report",
         "The usage report this studio would send home, exactly as sent: daily counts and the footage total, nothing "
         "that names footage.",
         {{"since", "string", "yyyy-mm-dd. Omit for every day the studio has.", false}}},
        {"diagnostics",
         "The report Help > Send Diagnostics shows: version, machine, schema, clips by stage and state, failures "
         "grouped by reason, command latency medians, indexing throughput, proxy coverage and the settings that "
         "matter. Counts, states and codes; no path, filename, tag, note or name. Read-only; nothing is sent.",
         {{"text", "boolean", "True to answer the report as the text the window shows, instead of fields.", false}}},
        {"prep_outcomes",
         "What became of the selects make_stacks wrote, across the studio: how many it made, and how many were kept "
         "untouched to export, trimmed, swapped, moved, removed, claimed, replaced by a later make_stacks, or are "
         "still waiting. Counts only. Read-only.",
         {}},
        {"telemetry",
         "Whether this studio sends its usage report and crash reports, and whether the notice about them has been "
         "shown. Read-only.",
         {}},
        {"set_telemetry",
         "Turn the usage report and crash reports on or off. Also records that the notice was shown.",
         {{"usage", "boolean", "True to send the daily usage report.", true},
          {"crashes", "boolean", "True to send crash and hang reports.", true}}},
        {"audio_inputs", "The microphones voice notes can use, and the one this studio listens to. Read-only.", {}},
        {"set_audio_input",
         "Choose the microphone voice notes listen to. Omit id, or pass null, for the system default.",
         {{"id", "string", "An input id from audio_inputs.", false}}},
        {"sync_clips",
         "Measure which clips recorded the same moment, from their audio, and place each on its group's clock. A clip "
         "with no usable audio joins a group by its source timecode when the group's audio shows that timecode is "
         "jammed. Runs now over the projects these clips are in, or every project. A sync a person set or removed is "
         "kept. Not undoable.",
         {{"clips", "array of integer", "Clip ids whose projects to sync. Omit for every project.", false}}},
        {"set_sync",
         "Set a clip's sync by hand: a moment t seconds into clip is offset + rate * t seconds into reference. Kept by "
         "every later sync_clips. Undoable.",
         {{"clip", "integer", "Clip id.", true},
          {"reference", "integer", "Clip id it lines up against, in the same project.", true},
          {"offset", "number", "Seconds into reference at the clip's first frame.", true},
          {"rate", "number", "Clock rate against reference, default 1. Within 0.001 of 1.", false}}},
        {"remove_sync",
         "Take clips out of their sync groups and keep them out of later sync_clips. Undoable.",
         {{"clips", "array of integer", "Clip ids.", true}}},
        {"syncs",
         "Every synced clip in a project: its group's reference clip, offset and rate onto it, confidence, whether a "
         "person set it, and what placed it (basis: audio or timecode).",
         {{"project", "integer", "Project id.", true}}},
        {"angles",
         "The same moment from every other camera that recorded it: for each, the shot and the in/out on that clip "
         "that line up with this shot.",
         {{"shot", "integer", "Shot id.", true}}},
        {"undo", "Take back the last change, whoever made it.", {}},
        {"redo", "Put back the last change that undo took back.", {}},
        {"speakers",
         "Who spoke when in a clip, or in every clip of a project: each turn with its local speaker number and the "
         "voice it is across the project (a named person's key, else \"voice N\"). Empty unless faces are on, since "
         "voices are biometric and behind the same switch. Read-only.",
         {{"clip", "integer", "Clip id.", false},
          {"project", "integer", "Project id, for every clip in it. Used when clip is omitted.", false}}},
        {"name_speaker",
         "Name a voice. Pins the turns to the person with that name (joining one already named by face) and re-sweeps, "
         "so every other turn that sounds like them follows. Give turns, or clip and speaker, or project and voice.",
         {{"name", "string", "Who it is.", true},
          {"turns", "array of integer", "Turn ids from speakers.", false},
          {"clip", "integer", "Clip id, with speaker.", false},
          {"speaker", "integer", "A clip's local speaker number from speakers.", false},
          {"project", "integer", "Project id, with voice.", false},
          {"voice", "string", "A voice key from speakers, e.g. \"voice 2\".", false}}},
        {"set_speaker_person",
         "Correct a voice: these turns are this person, or (person omitted or null) nobody to name. Pinned either way, "
         "so the sweep never reassigns them. Undoable.",
         {{"turns", "array of integer", "Turn ids from speakers.", true},
          {"person", "integer", "Person id, or null for nobody.", false}}},
        {"unnamed_voices",
         "A project's voices nobody has named yet, most heard first: each voice key, its turns, seconds heard, and its "
         "longest turn to listen to. Name one with name_speaker and its voice key. Read-only.",
         {{"project", "integer", "Project id.", true}}},
        {"people",
         "The studio's named people: faces and turns heard, confirmed by hand and matched. person: matches a shot "
         "where they are seen or heard. Read-only.",
         {}},
        {"set_person",
         "Rename a person. A name somebody else already has merges them into that person. Undoable.",
         {{"person", "integer", "Person id.", true}, {"name", "string", "The new name.", true}}},
        {"merge_people",
         "Fold people into one, faces and voices alike. Undoable.",
         {{"people", "array of integer", "Person ids to fold in.", true},
          {"into", "integer", "The person they become.", true}}},
        {"remove_person",
         "Forget a name. Its faces and voices stay, unnamed, to be named again. Undoable.",
         {{"person", "integer", "Person id.", true}}},
        {"face_review",
         "The faces nearest the line between a person and everyone else, least sure first: faces the sweep gave them "
         "that only just made it, and ones that only just did not. Answer with review_faces. Read-only.",
         {{"person", "integer", "Person id.", true}, {"limit", "integer", "How many. Default 6.", false}}},
        {"review_faces",
         "Answer a face review: yes faces are this person, confirmed; no faces are not this person, and stay free to "
         "be anyone else. One undoable step.",
         {{"person", "integer", "Person id.", true},
          {"yes", "array of integer", "Face ids that are them.", false},
          {"no", "array of integer", "Face ids that are not.", false}}},
        {"add_brief",
         "Turn a pasted shot list into Coverage rows, one per line, as one undoable step. Bullets, numbers and "
         "checkboxes are ignored; \"x2\" or \"two of\" sets how many selects; a heading line (\"Ceremony:\", "
         "\"RECEPTION\") files the lines under it in that part of the day; a person the studio knows becomes person: "
         "(speaker: when the line is about them talking); a line repeating a row already on the sheet folds into it. "
         "Answers the rows the brief named.",
         {{"project", "integer", "Project id.", true}, {"text", "string", "The brief, one moment a line.", true}}},
    };
    // Handing out a reference avoids copying the table and stays valid until the program's static
    // objects are destroyed. It is const, so callers can share it without one changing what
    // another reads.
    return tools;
}

// A schema that names a type and nothing else, used for array elements and object fields whose
// meaning is already told by the input's description. The double braces matter: nlohmann::json
// reads a list made up of key and value pairs as an object, so typed("integer") is {"type":
// "integer"}, whereas single braces would give the array ["type", "integer"].
nlohmann::json typed(std::string_view type) { return {{"type", type}}; }

// Describes an object in which every listed property is required; there is no way to mark one
// optional here. It sets no "additionalProperties", so under JSON Schema an element with extra
// keys still matches. The description of the array that holds the objects has to explain the
// fields, unless a property's own schema does.
nlohmann::json objectSchema(const std::vector<std::pair<std::string_view, nlohmann::json>>& properties) {
    // "properties" and "required" start as an explicit empty object and empty array, so they have
    // the right JSON type even if the list passed in is empty.
    nlohmann::json schema{
        {"type", "object"}, {"properties", nlohmann::json::object()}, {"required", nlohmann::json::array()}};
    // Both parts of the schema are filled in the same pass, which keeps them in step: a key cannot
    // be required without being described. For set_ranges the loop leaves "properties" with the
    // keys in, out and range, sorted, and "required" as ["range", "in", "out"], in the order
    // given.
    for (const auto& [key, property] : properties) {
        // Assigning by key means a repeated key would keep its last schema, while the push_back
        // below would still list it twice. The property is copied because the list is const.
        schema["properties"][std::string(key)] = property;
        schema["required"].push_back(key);
    }
    return schema;
}

// The three inputs whose elements are objects.
nlohmann::json objectItems(std::string_view tool) {
    // Elements for the "shoots" input: one project each, with a name and a list of files. "paths"
    // is itself an array, so its schema nests one level deeper, as {"type": "array", "items":
    // {"type": "string"}} plus a description. These two properties carry descriptions of their
    // own, unlike those of the other two tools, because the input's text only sums them up
    // together.
    if (tool == "add_projects")
        return objectSchema({{"name", MCPTools::property("string", "Project name.")},
                             {"paths", MCPTools::arraySchema("Absolute file paths.", typed("string"))}});
    // Elements for the "changes" input. "range" is the id of an existing select and so an integer,
    // while "in" and "out" are seconds and may have a fraction, hence "number". The unit is told
    // by the input's description, "{range, in, out}, seconds", as these bare types cannot say it.
    if (tool == "set_ranges")
        return objectSchema({{"range", typed("integer")}, {"in", typed("number")}, {"out", typed("number")}});
    // Reached by export_ranges, whose elements name a shot instead of an existing select. It is
    // also what any other tool name gets, so a new tool with an "array of object" input needs its
    // own branch above; otherwise it is published with shot, in and out, and nothing fails to
    // point that out.
    return objectSchema({{"shot", typed("integer")}, {"in", typed("number")}, {"out", typed("number")}});
}

// Translates the table's short type notation into JSON Schema for one input. The tool is passed
// along because "array of object" does not say what the objects hold: that is looked up by the
// tool's name. The lookup ignores the input's key, so two object arrays in one tool would be given
// the same element schema.
nlohmann::json schemaOf(const ToolText& tool, const InputText& input) {
    // The trailing space belongs to the prefix. It makes the length 9, so cutting that many
    // characters off "array of integer" leaves "integer" and not " integer", which would be no
    // valid type name.
    constexpr std::string_view array = "array of ";
    // Plain types take this way out and go into the schema exactly as written, so the table has to
    // use JSON Schema's own type names. The "limit" of search, for one, becomes {"type":
    // "integer", "description": "How many results, default 20."}.
    if (!input.type.starts_with(array)) return MCPTools::property(input.type, input.description);
    // The prefix test above guarantees at least 9 characters, so substr() cannot throw here. The
    // result is a view into the table's literal, not a copy.
    const std::string_view items = input.type.substr(array.size());
    // Only "object" needs the lookup; typed("object") would tell the caller that the elements are
    // objects but not which keys they have. For "array of string" the elements become {"type":
    // "string"}. The description is attached to the array as a whole, not to its elements.
    return MCPTools::arraySchema(input.description, items == "object" ? objectItems(tool.name) : typed(items));
}

} // namespace

// A schema for a single value with its explanation beside the type, where typed() leaves the
// explanation out. Both views are copied into JSON strings, so the result does not depend on the
// lifetime of the text passed in.
nlohmann::json MCPTools::property(std::string_view type, std::string_view description) {
    return {{"type", type}, {"description", description}};
}

// Takes the element schema by value so that it can be moved into the result; a nested one, such as
// the objects of add_projects, is then not copied again. It sets no "minItems", so an empty array
// matches the schema, and whatever an empty list should mean is left to the tool.
nlohmann::json MCPTools::arraySchema(std::string_view description, nlohmann::json items) {
    return {{"type", "array"}, {"items", std::move(items)}, {"description", description}};
}

// Wraps finished input schemas in the form MCP gives a tool: "name", "description" and
// "inputSchema", the last being an object schema with one property per argument. It takes schemas
// and not type names, so an input can have a shape the table's notation cannot express.
nlohmann::json MCPTools::definition(std::string_view name, std::string_view description,
                                    const std::vector<Input>& inputs) {
    // The explicit empty object and array matter for tools without inputs. A default
    // nlohmann::json is null and turns into an object or array only when something is put into it,
    // so for undo, where the loop never runs, both would go out as null instead of {} and [].
    nlohmann::json properties = nlohmann::json::object();
    nlohmann::json required = nlohmann::json::array();
    for (const auto& input : inputs) {
        // Keys come out sorted, whatever order the inputs have. For rename_saved_search, whose
        // inputs are "search" and then "name", the properties read name, search, while "required"
        // keeps ["search", "name"].
        properties[input.key] = input.schema;
        // An optional input is marked by its absence from this list and in no other way. For
        // search the list is just ["query"], although five properties are described.
        if (input.required) required.push_back(input.key);
    }
    // The outer braces hold three key and value pairs, so nlohmann::json makes an object of them,
    // and the same goes for the braces inside "inputSchema". A tool without inputs ends with
    // {"type": "object", "properties": {}, "required": []}.
    return {{"name", name},
            {"description", description},
            {"inputSchema", {{"type", "object"}, {"properties", properties}, {"required", required}}}};
}

// The full list, before toolCatalog() filters it: the table's tools in the order of their rows,
// then the explore tools. Each call builds and returns a new value, so a caller may change it or
// move parts out, as toolCatalog() does, without affecting the next call.
nlohmann::json MCPTools::toolDefinitions() {
    nlohmann::json definitions = nlohmann::json::array();
    for (const auto& tool : toolTexts()) {
        // Declared inside the loop so that each tool starts with no inputs; kept outside, it would
        // pass one tool's arguments on to the next.
        std::vector<Input> inputs;
        for (const auto& input : tool.inputs)
            inputs.push_back({std::string(input.key), schemaOf(tool, input), input.required});
        // Nothing looks for a name that is already in the list, so two rows with the same name
        // would both be published.
        definitions.push_back(definition(tool.name, tool.description, inputs));
    }
    // These arrive as complete definitions and do not pass through schemaOf() or definition()
    // here, so a change to the form made in definition() does not by itself reach them. Being
    // added last, they follow the table's tools in both lists.
    for (auto& tool : exploreCatalog()) definitions.push_back(std::move(tool));
    return definitions;
}

// The definitions narrowed to the tools MCPTools::owns() accepts. The filter goes by name and
// covers the explore tools as well, so adding a row to the table is not enough to have it listed
// here: owns() has to accept its name too. The order of the remaining tools is unchanged.
nlohmann::json toolCatalog() {
    // Starts as an array so that the result is [] and not null if no tool passes the filter.
    nlohmann::json catalogue = nlohmann::json::array();
    // toolDefinitions() returns a temporary, which the range-based for keeps alive until the loop
    // ends. The elements belong to this call alone, so they can be moved out instead of copied
    // with all their nested schemas.
    for (auto& tool : MCPTools::toolDefinitions())
        if (MCPTools::owns(tool["name"].get<std::string>())) catalogue.push_back(std::move(tool));
    return catalogue;
}

} // namespace tarnix
