#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/base/error.h"
#include "domain/base/id.h"
#include "domain/search/search_scope.h"
#include "serve/json_rpc.h"

namespace tarnix {

class Studio;

// The tool layer: the router that finds the area owning a tool name, the
// readers of required arguments with their fixed refusal texts, and the
// shape of a failed tool. Everything here runs on the main thread.
namespace MCPTools {

// What a tool hands over when done, on the main thread: a ready future
// whose get() gives its one JSON object or throws what the tool failed with.
using Answer = std::function<void(std::future<nlohmann::json>)>;

// One tool: its name and its handler, which reads the arguments, runs the
// studio's command and answers one JSON object. Throws JSONRPC::Failure for
// bad arguments, or the command's own error.
struct Tool {
    std::string_view name;
    nlohmann::json (*run)(const nlohmann::json& arguments, Studio& studio) = nullptr;
    // In place of run, for a tool whose command finishes off the main
    // thread: reads the arguments and starts the command, which hands
    // `answer` its outcome once done, and never when the studio closes
    // first. Throws as run does what it refuses before it starts.
    void (*start)(const nlohmann::json& arguments, Studio& studio, Answer answer) = nullptr;
};

// The tools of one area, in the order its dispatcher compares names.
using Area = std::span<const Tool>;

// Runs the tool of that name (compared exactly, the areas asked in their
// fixed order) and hands `answer` its outcome: before this returns, but for
// a tool that finishes off the main thread. A name no area owns fails with
// JSONRPC::Failure "no tool named <name>". Once a quit has begun
// (MainQueue::closing), a tool that only reads fails with quitting() rather
// than runs; one that changes the studio runs whole.
void call(std::string_view name, const nlohmann::json& arguments, Studio& studio, Answer answer);
// Whether some area has a handler for the name.
bool owns(std::string_view name);
// Whether the tool of that name changes nothing the studio keeps, so that
// a quit may answer it unrun. A tool not known to read counts as a change.
bool readsOnly(std::string_view name);
// What a read a quit came before answers in place of running.
Error quitting();
// The name of every handler, area by area.
std::vector<std::string_view> handledNames();

nlohmann::json errorResult(std::string_view text);
// The answer of a command that has no result of its own: {"ok": true}.
nlohmann::json ok();

// The -32602 failure "<key> is required and must be <expectation>".
JSONRPC::Failure invalidArgument(std::string_view key, std::string_view expectation);

// The most elements a list argument may hold: enough for a whole archive
// or a day's selects, and few enough that one call holds the studio thread
// for about a second at most. One more is refused with "<verb> at most <n>
// <key> in one call.".
inline constexpr std::size_t mostListed = 10'000;
// The most texts a list of names or words may hold.
inline constexpr std::size_t mostWords = 1'000;

// Readers of required arguments; a JSON null counts as missing.
std::string requiredString(const nlohmann::json& arguments, std::string_view key);
// A whole number within the 64-bit range (true and false read as 1 and 0);
// a fraction is refused with "an integer", never cut.
std::int64_t requiredInt(const nlohmann::json& arguments, std::string_view key);
// A finite number (true and false read as 1 and 0): the commands bound
// times and offsets to their clips, each with its own sentence.
double requiredNumber(const nlohmann::json& arguments, std::string_view key);
// The raw id of a stored row: a whole number within the 64-bit range. A
// boolean is no id: read as 1 or 0 it would act on another row than the
// caller named, so it is refused with "an integer" as a fraction is.
std::int64_t requiredIDNumber(const nlohmann::json& arguments, std::string_view key);
// The raw ids of stored rows, each read as requiredIDNumber reads one.
std::vector<std::int64_t> requiredInts(const nlohmann::json& arguments, std::string_view key,
                                       std::string_view verb = "Give");
std::vector<std::string> requiredStrings(const nlohmann::json& arguments, std::string_view key,
                                         std::string_view verb = "Give", std::size_t most = mostWords);
// A JSON boolean; anything else fails with "a boolean".
bool requiredBool(const nlohmann::json& arguments, std::string_view key);
// A non-empty array of JSON objects, at most mostListed; anything else
// fails with the expectation given.
const nlohmann::json& requiredObjects(const nlohmann::json& arguments, std::string_view key,
                                      std::string_view expectation);

// The refusal of a list longer than `most`: "<verb> at most <most> <key>
// in one call.".
Error tooMany(std::string_view verb, std::size_t most, std::string_view key);

// A JSON number (or boolean) cut toward zero and held to the 64-bit range:
// no number a caller sends is cast past it.
std::int64_t truncatedInt(const nlohmann::json& value);

// Refuse an id that names no row of its kind with the kind's sentence
// ("There is no project 999."), before any command runs, so a call naming
// nothing changes nothing.
void requireRow(Studio& studio, ProjectID id);
void requireRow(Studio& studio, ClipID id);
void requireRow(Studio& studio, ShotID id);
void requireRow(Studio& studio, RangeID id);
void requireRow(Studio& studio, StackID id);
void requireRow(Studio& studio, AnnotationID id);
void requireRow(Studio& studio, PersonID id);
void requireRow(Studio& studio, FaceID id);
void requireRow(Studio& studio, SpeakerTurnID id);
void requireRow(Studio& studio, SavedSearchID id);

// The id of a row the studio holds, read as requiredIDNumber.
template <typename ID>
ID requiredID(const nlohmann::json& arguments, std::string_view key, Studio& studio) {
    const ID id{requiredIDNumber(arguments, key)};
    requireRow(studio, id);
    return id;
}

// The ids of rows the studio holds, read as requiredInts.
template <typename ID>
std::vector<ID> requiredIDs(const nlohmann::json& arguments, std::string_view key, Studio& studio,
                            std::string_view verb = "Give") {
    const std::vector<std::int64_t> raws = requiredInts(arguments, key, verb);
    std::vector<ID> ids(raws.begin(), raws.end());
    for (ID id : ids) requireRow(studio, id);
    return ids;
}

// An optional id: nothing when absent or null; a row the studio holds when
// a whole number; anything else is refused as requiredIDNumber refuses it.
std::optional<std::int64_t> optionalWhole(const nlohmann::json& arguments, std::string_view key);
template <typename ID>
std::optional<ID> optionalID(const nlohmann::json& arguments, std::string_view key, Studio& studio) {
    const std::optional<std::int64_t> raw = optionalWhole(arguments, key);
    if (!raw) return std::nullopt;
    const ID id{*raw};
    requireRow(studio, id);
    return id;
}

// An optional list of ids: nothing when absent or null, else read as
// requiredIDs reads it, except that an empty list is taken.
template <typename ID>
std::optional<std::vector<ID>> optionalIDs(const nlohmann::json& arguments, std::string_view key, Studio& studio) {
    if (!arguments.is_object()) return std::nullopt;
    const auto found = arguments.find(key);
    if (found == arguments.end() || found->is_null()) return std::nullopt;
    if (found->is_array() && found->empty()) return std::vector<ID>{};
    return requiredIDs<ID>(arguments, key, studio);
}

// Optional arguments by a plain type test: a value of another type (a
// fractional number for an integer) counts as absent.
std::optional<std::int64_t> optionalInt(const nlohmann::json& arguments, std::string_view key);
// The same, then held to [least, most]: a count or limit past what it can
// mean is the largest it can mean.
std::int64_t optionalCount(const nlohmann::json& arguments, std::string_view key, std::int64_t fallback,
                           std::int64_t least, std::int64_t most);
std::optional<std::string> optionalString(const nlohmann::json& arguments, std::string_view key);
std::optional<bool> optionalBool(const nlohmann::json& arguments, std::string_view key);

// The studio's own scope: its search focus and current project.
SearchScope studioScope(Studio& studio);
// That one project when "project" is a whole number, else the studio's scope.
SearchScope projectScope(const nlohmann::json& arguments, Studio& studio);

} // namespace MCPTools

} // namespace tarnix
