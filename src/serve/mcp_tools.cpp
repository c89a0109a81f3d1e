/*
 * Finds the tool of a given name among the areas, runs it and delivers its outcome as a future,
 * and gives the tools shared readers for their arguments. The readers rest on present, which
 * treats a null as missing, and on isWhole and truncatedInt, which keep integers inside the 64-bit
 * range. Required readers throw invalidArgument on a bad value, while most optional ones take it
 * as absent. Ids are further checked against the store by requireRow before a command sees them.
 */
#include "serve/mcp_tools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <limits>

#include "core/footage/existing_footage.h"
#include "core/footage/search_scope.h"
#include "core/people/people_commands.h"
#include "core/stacks/stack_commands.h"
#include "core/studio/project_commands.h"
#include "core/studio/studio.h"
#include "domain/base/text.h"
#include "serve/tools/archive_tools.h"
#include "serve/tools/coverage_tools.h"
#include "serve/tools/explore_tools.h"
#include "serve/tools/footage_tools.h"
#include "serve/tools/notes_tools.h"
#include "serve/tools/people_tools.h"
#include "serve/tools/projects_tools.h"
#include "serve/tools/search_tools.h"
#include "serve/tools/settings_tools.h"
#include "serve/tools/stacks_tools.h"
#include "serve/tools/sync_tools.h"
#include "serve/tools/voice_tools.h"
#include "store/annotations.h"
#include "store/saved_searches.h"
#include "store/speaker_turns.h"
#include "store/stacks.h"

namespace tarnix::MCPTools {

namespace {

// The areas in the order they are asked. The drive, archive and package
// tools are the projects area's second half, and the notes, cull and export
// tools the stacks area's.
std::array<Area, 12> areas() {
    // The order decides who answers when two areas hold the same name, since call keeps the first
    // match. The array's size is fixed, so a new area needs the number in the return type raised
    // as well.
    return {searchTools(), projectsTools(), archiveTools(),  footageTools(), voiceTools(), settingsTools(),
            stacksTools(), notesTools(),    coverageTools(), peopleTools(),  syncTools(),  exploreTools()};
}

// The tools that read the studio and change nothing it keeps (a cache or a
// timing row aside). Every other tool counts as a change, so that a quit
// runs it whole: a tool added without a word here is kept, not dropped.
constexpr std::string_view readingTools[] = {"search",
                                             "complete",
                                             "steering",
                                             "saved_searches",
                                             "elsewhere",
                                             "projects",
                                             "scope",
                                             "studio_summary",
                                             "drives",
                                             "propose_projects",
                                             "package_updates",
                                             "failed_clips",
                                             "indexing",
                                             "indexing_paused",
                                             "clips",
                                             "transcript",
                                             "status",
                                             "speech_language",
                                             "stacks",
                                             "stack_items",
                                             "coverage",
                                             "chapters",
                                             "shot_list",
                                             "alternates",
                                             "prep_summary",
                                             "prep_notice",
                                             "stacks_on_index",
                                             "suggested_rejects",
                                             "notes",
                                             "usage_report",
                                             "diagnostics",
                                             "prep_outcomes",
                                             "telemetry",
                                             "audio_inputs",
                                             "syncs",
                                             "angles",
                                             "speakers",
                                             "unnamed_voices",
                                             "people",
                                             "face_review",
                                             "voice_note_status",
                                             "day",
                                             "shots_between",
                                             "spoken",
                                             "look_alikes",
                                             "best_of_day"};

// The pointer leads into the arguments themselves, so it is good only as long as they live and are
// not changed. Null covers three cases alike: arguments that are no object, a missing key and a
// JSON null.
const nlohmann::json* present(const nlohmann::json& arguments, std::string_view key) {
    if (!arguments.is_object()) return nullptr;
    auto found = arguments.find(key);
    if (found == arguments.end() || found->is_null()) return nullptr;
    return &*found;
}

bool isNumeric(const nlohmann::json& value) { return value.is_number() || value.is_boolean(); }

// A JSON number holding a whole number inside the 64-bit range.
bool isWhole(const nlohmann::json& value) {
    // Unsigned asked first: it is an integer too, and may lie past the range.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max());
    // What is left here is a signed integer, which the library already stores in 64 bits, so it
    // needs no range test.
    if (value.is_number_integer()) return true;
    if (!value.is_number_float()) return false;
    // A float counts when it has no fraction: 5.0 passes and 5.5 does not. The limits are 2^63
    // either way and both are left out, because 2^63 itself is one more than the largest 64-bit
    // integer.
    const double number = value.get<double>();
    return std::isfinite(number) && std::trunc(number) == number && number > -9.2233720368547758e18 &&
           number < 9.2233720368547758e18;
}

} // namespace

// Takes a boolean or a number; for another type get<double> throws the library's type error. The
// readers here test the type first. Values out of range stop at the nearest end: -2.7 gives -2 and
// 1e300 gives the largest 64-bit integer.
std::int64_t truncatedInt(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // Asked first: an unsigned number is an integer too, and would wrap.
    if (value.is_number_unsigned()) {
        auto raw = value.get<std::uint64_t>();
        return raw > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? std::numeric_limits<std::int64_t>::max()
                                                                             : std::int64_t(raw);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    const double number = std::trunc(value.get<double>());
    // These tests have to come before the cast, which is undefined for a double that does not fit.
    // NaN is asked about by itself because it compares false with both limits and would slip
    // through to the cast.
    if (std::isnan(number)) return 0;
    if (number >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (number <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(number);
}

void call(std::string_view name, const nlohmann::json& arguments, Studio& studio, Answer answer) {
    // The loops run on after a match, and the test for an empty pointer is what makes the first
    // one win. The pointer leads into the area's own table, not into the temporary array of spans,
    // so those tables must outlive the call.
    const Tool* found = nullptr;
    for (Area area : areas())
        for (const Tool& tool : area)
            if (!found && tool.name == name) found = &tool;
    // Carries the outcome of tools that finish here, and refusals too: an unknown name, a quit or
    // a bad argument travels through the same future as a result, so the receiver has one place to
    // look.
    std::promise<nlohmann::json> outcome;
    try {
        if (!found) throw JSONRPC::Failure(JSONRPC::invalidParams, "no tool named " + excerpt(name));
        // Nobody waits for a read's answer once the quit has begun; it could
        // hold the quit for seconds, or for ever on a drive that stopped
        // answering.
        if (studio.mainQueue.closing() && readsOnly(name)) throw quitting();
        // A copy: what start refuses is answered through the one kept here.
        if (found->start) return found->start(arguments, studio, answer);
        outcome.set_value(found->run(arguments, studio));
    } catch (...) {
        outcome.set_exception(std::current_exception());
    }
    // Kept outside the try because the promise is already filled: an exception from answer caught
    // above would lead to a second set on it, which throws.
    answer(outcome.get_future());
}

// Goes through the same areas as call, so a name is owned exactly when call would find a tool for
// it.
bool owns(std::string_view name) {
    const std::vector<std::string_view> names = handledNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The views point at the names in the tool tables and are not copies. A name held by two areas
// would be listed twice.
std::vector<std::string_view> handledNames() {
    std::vector<std::string_view> names;
    for (Area area : areas())
        for (const Tool& tool : area) names.push_back(tool.name);
    return names;
}

// Compares the whole name, case included. A name that no area owns also gives false, so during a
// quit call reports it as unknown and not as an unread tool.
bool readsOnly(std::string_view name) {
    return std::find(std::begin(readingTools), std::end(readingTools), name) != std::end(readingTools);
}

Error quitting() { return Error("Tarnix is quitting, so this was not read."); }

// The array is spelled out so that content stays a list holding one text object. There is no
// structuredContent, unlike in a successful tool answer.
nlohmann::json errorResult(std::string_view text) {
    return {{"content", nlohmann::json::array({{{"type", "text"}, {"text", text}}})}, {"isError", true}};
}

nlohmann::json ok() { return {{"ok", true}}; }

JSONRPC::Failure invalidArgument(std::string_view key, std::string_view expectation) {
    return JSONRPC::Failure(JSONRPC::invalidParams,
                            std::string(key) + " is required and must be " + std::string(expectation));
}

// An empty string is refused just like a missing one, but a string of blanks passes, so a tool
// that needs visible text has to check for it.
std::string requiredString(const nlohmann::json& arguments, std::string_view key) {
    const auto* value = present(arguments, key);
    if (!value || !value->is_string() || value->get_ref<const std::string&>().empty())
        throw invalidArgument(key, "a non-empty string");
    return value->get<std::string>();
}

std::int64_t requiredInt(const nlohmann::json& arguments, std::string_view key) {
    const auto* value = present(arguments, key);
    // The test for a whole number comes before truncatedInt, so nothing is ever cut or clamped
    // here: 3.0 gives 3, true gives 1, and 3.5 or the string "3" is refused.
    if (!value || !(value->is_boolean() || isWhole(*value))) throw invalidArgument(key, "an integer");
    return truncatedInt(*value);
}

std::int64_t requiredIDNumber(const nlohmann::json& arguments, std::string_view key) {
    const auto* value = present(arguments, key);
    if (!value || !isWhole(*value)) throw invalidArgument(key, "an integer");
    return truncatedInt(*value);
}

double requiredNumber(const nlohmann::json& arguments, std::string_view key) {
    const auto* value = present(arguments, key);
    if (!value || !isNumeric(*value)) throw invalidArgument(key, "a number");
    const double number = value->is_boolean() ? (value->get<bool>() ? 1.0 : 0.0) : value->get<double>();
    // NaN and infinity are numbers to the JSON library and pass the type test, so they are turned
    // away here, before a command computes a time or offset with them.
    if (!std::isfinite(number)) throw invalidArgument(key, "a number");
    return number;
}

// For the verb "Give", a limit of 10000 and the key "clips" this reads "Give at most 10000 clips
// in one call."
Error tooMany(std::string_view verb, std::size_t most, std::string_view key) {
    return Error(std::string(verb) + " at most " + std::to_string(most) + " " + std::string(key) + " in one call.");
}

std::vector<std::int64_t> requiredInts(const nlohmann::json& arguments, std::string_view key, std::string_view verb) {
    const auto* value = present(arguments, key);
    if (!value || !value->is_array()) throw invalidArgument(key, "an array of integers");
    // The length is checked before elements are read or memory is reserved, so an overlong list
    // costs next to nothing to refuse.
    if (value->size() > mostListed) throw tooMany(verb, mostListed, key);
    std::vector<std::int64_t> ids;
    ids.reserve(value->size());
    for (const auto& element : *value) {
        // One bad element refuses the whole list, so a tool never acts on part of what was asked:
        // [4, 2.5] fails and does not become [4]. Order and duplicates are kept as given.
        if (!isWhole(element)) throw invalidArgument(key, "a non-empty array of integers");
        ids.push_back(truncatedInt(element));
    }
    if (ids.empty()) throw invalidArgument(key, "a non-empty array of integers");
    return ids;
}

// More lenient than requiredInts: elements that are not strings, or are empty, are skipped, so
// ["a", 5, ""] gives just "a". The limit is held against the length as sent, skipped elements
// included.
std::vector<std::string> requiredStrings(const nlohmann::json& arguments, std::string_view key, std::string_view verb,
                                         std::size_t most) {
    const auto* value = present(arguments, key);
    if (!value || !value->is_array()) throw invalidArgument(key, "an array of strings");
    if (value->size() > most) throw tooMany(verb, most, key);
    std::vector<std::string> texts;
    for (const auto& element : *value)
        if (element.is_string() && !element.get_ref<const std::string&>().empty())
            texts.push_back(element.get<std::string>());
    // Asked after the filtering, so a list such as [5, ""] fails the same way as an empty one.
    if (texts.empty()) throw invalidArgument(key, "a non-empty array of strings");
    return texts;
}

bool requiredBool(const nlohmann::json& arguments, std::string_view key) {
    const auto* value = present(arguments, key);
    if (!value || !value->is_boolean()) throw invalidArgument(key, "a boolean");
    return value->get<bool>();
}

// Returns a reference into the arguments, so the caller must not keep it past them. The elements
// are known to be objects, but their keys are unchecked and left to the tool.
const nlohmann::json& requiredObjects(const nlohmann::json& arguments, std::string_view key,
                                      std::string_view expectation) {
    const auto* value = present(arguments, key);
    if (!value || !value->is_array() || value->empty()) throw invalidArgument(key, expectation);
    if (value->size() > mostListed) throw tooMany("Give", mostListed, key);
    for (const auto& element : *value)
        if (!element.is_object()) throw invalidArgument(key, expectation);
    return *value;
}

// These lookups are called for their refusal alone, and the row they find is dropped.
void requireRow(Studio& studio, ProjectID id) { existingProject(studio, id); }
void requireRow(Studio& studio, ClipID id) { existingClip(studio, id); }
void requireRow(Studio& studio, ShotID id) { existingShot(studio, id); }
void requireRow(Studio& studio, StackID id) { existingStack(studio, id); }
void requireRow(Studio& studio, PersonID id) { existingPerson(studio, id); }
void requireRow(Studio& studio, FaceID id) { requireFaces(studio, {id}); }

// The kinds from here on are looked up in the store directly, and an empty answer is turned into a
// refusal that names the kind and the raw id.
void requireRow(Studio& studio, RangeID id) {
    if (!range(*studio.store, id)) throw noSuchRow("range", id.raw);
}

void requireRow(Studio& studio, AnnotationID id) {
    if (!annotation(*studio.store, id)) throw noSuchRow("note", id.raw);
}

void requireRow(Studio& studio, SpeakerTurnID id) {
    // The lookup takes a list of ids, so one id goes in as a list of one and an empty list back
    // means there is no such turn.
    if (speakerTurnsWithIDs(*studio.store, {id}).empty()) throw noSuchRow("speaker turn", id.raw);
}

void requireRow(Studio& studio, SavedSearchID id) {
    if (!savedSearch(*studio.store, id)) throw noSuchRow("saved search", id.raw);
}

// Absent and null give nothing, but a value that is there and is no whole number throws. That
// differs from optionalInt, and it matters for ids: a mistyped id taken as absent would let the
// tool act on something broader than the caller meant.
std::optional<std::int64_t> optionalWhole(const nlohmann::json& arguments, std::string_view key) {
    if (!present(arguments, key)) return std::nullopt;
    return requiredIDNumber(arguments, key);
}

std::optional<std::int64_t> optionalInt(const nlohmann::json& arguments, std::string_view key) {
    const auto* value = present(arguments, key);
    // A boolean is no whole number, so true counts as absent here, whereas requiredInt reads it as
    // 1.
    if (!value || !isWhole(*value)) return std::nullopt;
    return truncatedInt(*value);
}

// The fallback is clamped too, and least must not be above most, since std::clamp is undefined
// then. With a fallback of 20 and limits 1 and 100, 500 gives 100, -3 gives 1, and 2.5 or a
// missing key gives 20.
std::int64_t optionalCount(const nlohmann::json& arguments, std::string_view key, std::int64_t fallback,
                           std::int64_t least, std::int64_t most) {
    return std::clamp(optionalInt(arguments, key).value_or(fallback), least, most);
}

// An empty string comes back as a value and not as absent, unlike in requiredString, so callers
// that treat the two alike must test for it.
std::optional<std::string> optionalString(const nlohmann::json& arguments, std::string_view key) {
    const auto* value = present(arguments, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<bool> optionalBool(const nlohmann::json& arguments, std::string_view key) {
    const auto* value = present(arguments, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

SearchScope studioScope(Studio& studio) { return searchScope(studio); }

// The studio's scope is used only when "project" is absent or null. A value that is no whole
// number, or that names no stored project, throws from optionalID, so a wrong id does not quietly
// widen the search.
SearchScope projectScope(const nlohmann::json& arguments, Studio& studio) {
    if (auto project = optionalID<ProjectID>(arguments, "project", studio))
        return SearchScope{SearchScope::Project{*project}};
    return studioScope(studio);
}

} // namespace tarnix::MCPTools
