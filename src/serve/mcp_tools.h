#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/search/search_scope.h"
#include "serve/json_rpc.h"

namespace tarnix {

class Studio;

// The tool layer: the router that finds the area owning a tool name, the
// readers of required arguments with their fixed refusal texts, and the
// shape of a failed tool. Everything here runs on the main thread.
namespace MCPTools {

// One tool: its name and its handler, which reads the arguments, runs the
// studio's command and answers one JSON object. Throws JSONRPC::Failure for
// bad arguments, or the command's own error.
struct Tool {
    std::string_view name;
    nlohmann::json (*run)(const nlohmann::json& arguments, Studio& studio);
};

// The tools of one area, in the order its dispatcher compares names.
using Area = std::span<const Tool>;

// The area's answer for a name it owns (compared exactly); nothing, without
// reading the arguments, for any other.
std::optional<nlohmann::json> dispatch(Area area, std::string_view name, const nlohmann::json& arguments,
                                       Studio& studio);

// Asks the areas in their fixed order; the first that owns the name answers.
// Throws JSONRPC::Failure "no tool named <name>" when none does.
nlohmann::json call(std::string_view name, const nlohmann::json& arguments, Studio& studio);
// Whether some area has a handler for the name.
bool owns(std::string_view name);
// The name of every handler, area by area.
std::vector<std::string_view> handledNames();

nlohmann::json errorResult(std::string_view text);
// The answer of a command that has no result of its own: {"ok": true}.
nlohmann::json ok();

// The -32602 failure "<key> is required and must be <expectation>".
JSONRPC::Failure invalidArgument(std::string_view key, std::string_view expectation);

// Readers of required arguments; a JSON null counts as missing.
std::string requiredString(const nlohmann::json& arguments, std::string_view key);
std::int64_t requiredInt(const nlohmann::json& arguments, std::string_view key);
double requiredNumber(const nlohmann::json& arguments, std::string_view key);
std::vector<std::int64_t> requiredInts(const nlohmann::json& arguments, std::string_view key);
std::vector<std::string> requiredStrings(const nlohmann::json& arguments, std::string_view key);
// A JSON boolean; anything else fails with "a boolean".
bool requiredBool(const nlohmann::json& arguments, std::string_view key);
// A non-empty array of JSON objects; anything else fails with the
// expectation given.
const nlohmann::json& requiredObjects(const nlohmann::json& arguments, std::string_view key,
                                      std::string_view expectation);

// A JSON number (or boolean) cut toward zero and held to the 64-bit range:
// no number a caller sends is cast past it.
std::int64_t truncatedInt(const nlohmann::json& value);

// Raw ids, typed.
template <typename ID>
std::vector<ID> typedIDs(const std::vector<std::int64_t>& raws) {
    return std::vector<ID>(raws.begin(), raws.end());
}

// The ids of requiredInts, typed.
template <typename ID>
std::vector<ID> requiredIDs(const nlohmann::json& arguments, std::string_view key) {
    return typedIDs<ID>(requiredInts(arguments, key));
}

// Optional arguments by a plain type test: a value of another type (a
// fractional number for an integer) counts as absent.
std::optional<std::int64_t> optionalInt(const nlohmann::json& arguments, std::string_view key);
std::optional<std::string> optionalString(const nlohmann::json& arguments, std::string_view key);
std::optional<bool> optionalBool(const nlohmann::json& arguments, std::string_view key);
// The numbers of an array, fractions cut toward zero; anything else in it is
// dropped. Nothing when the key holds no array.
std::optional<std::vector<std::int64_t>> optionalNumbers(const nlohmann::json& arguments, std::string_view key);

template <typename ID>
std::optional<std::vector<ID>> optionalIDs(const nlohmann::json& arguments, std::string_view key) {
    const std::optional<std::vector<std::int64_t>> numbers = optionalNumbers(arguments, key);
    if (!numbers) return std::nullopt;
    return typedIDs<ID>(*numbers);
}

// The studio's own scope: its search focus and current project.
SearchScope studioScope(Studio& studio);
// That one project when "project" is a whole number, else the studio's scope.
SearchScope projectScope(const nlohmann::json& arguments, Studio& studio);

} // namespace MCPTools

} // namespace tarnix
