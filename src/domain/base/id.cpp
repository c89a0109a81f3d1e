/*
 * Holds the JSON work behind the Id templates, so their header needs only nlohmann's forward
 * declarations.
 */
#include "domain/base/id.h"

#include <nlohmann/json.hpp>

#include "domain/base/json.h"

namespace tarnix {

void writeRawId(nlohmann::json& json, std::int64_t raw) { json = nlohmann::json{{"raw", raw}}; }

std::int64_t readRawId(const nlohmann::json& json) { return readInt64(json, "raw"); }

} // namespace tarnix
