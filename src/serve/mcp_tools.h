#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/studio/studio.h"
#include "domain/search/search_scope.h"
#include "serve/json_rpc.h"

namespace tarnix {

// The tool layer: the router that finds the area owning a tool name, the
// readers of required arguments with their fixed refusal texts, and the
// shape of a failed tool. Everything here runs on the main thread.
namespace MCPTools {

// One area of tools: the answer for a name it owns, nothing (without
// reading the arguments) for any other. Throws JSONRPC::Failure for bad
// arguments, or the command's own error.
using Area = std::optional<nlohmann::json> (*)(std::string_view name, const nlohmann::json& arguments, Studio& studio);

// Asks the areas in their fixed order; the first that owns the name answers.
// Throws JSONRPC::Failure "no tool named <name>" when none does.
nlohmann::json call(std::string_view name, const nlohmann::json& arguments, Studio& studio);

nlohmann::json errorResult(std::string_view text);

// The -32602 failure "<key> is required and must be <expectation>".
JSONRPC::Failure invalidArgument(std::string_view key, std::string_view expectation);

// Readers of required arguments; a JSON null counts as missing.
std::string requiredString(const nlohmann::json& arguments, std::string_view key);
std::int64_t requiredInt(const nlohmann::json& arguments, std::string_view key);
double requiredNumber(const nlohmann::json& arguments, std::string_view key);
std::vector<std::int64_t> requiredInts(const nlohmann::json& arguments, std::string_view key);
std::vector<std::string> requiredStrings(const nlohmann::json& arguments, std::string_view key);

// Optional arguments by a plain type test: a value of another type (a
// fractional number for an integer) counts as absent.
std::optional<std::int64_t> optionalInt(const nlohmann::json& arguments, std::string_view key);
std::optional<std::string> optionalString(const nlohmann::json& arguments, std::string_view key);

// The studio's own scope: its search focus and current project.
SearchScope studioScope(Studio& studio);
// That one project when "project" is a whole number, else the studio's scope.
SearchScope projectScope(const nlohmann::json& arguments, Studio& studio);

} // namespace MCPTools

} // namespace tarnix
