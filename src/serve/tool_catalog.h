#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnix {

namespace MCPTools {

// One input of a tool: its key, its property schema and whether it must be
// given.
struct Input {
    std::string key;
    nlohmann::json schema;
    bool required = false;
};

// The property schema of a plain input: {"type", "description"}.
nlohmann::json property(std::string_view type, std::string_view description);
// The property schema of an array input with the schema of its items.
nlohmann::json arraySchema(std::string_view description, nlohmann::json items);
// {"name", "description", "inputSchema"}, the required keys in the order
// the inputs are given.
nlohmann::json definition(std::string_view name, std::string_view description, const std::vector<Input>& inputs);

} // namespace MCPTools

// The definitions of the tools that have handlers, in the catalogue's fixed
// order. Built anew on each call; the same every time.
nlohmann::json toolCatalog();

} // namespace tarnix
