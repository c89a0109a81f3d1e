#pragma once

#include <string>
#include <string_view>

#include "core/studio/studio.h"

namespace tarnix {

// The endpoint with a request path appended as further path components;
// an endpoint with or without its trailing slash gives the same address.
std::string reportURL(const std::string& endpoint, std::string_view path);

// Posts JSON to the report service's path ("api/usage", "api/crash") and
// answers whether it was delivered: a status from 200 to 299. Without a host,
// a report address that is not taken or a poster, nothing is attempted and
// the answer is false. Never throws, logs nothing, never retries.
bool postJSON(Studio& studio, const std::string& json, std::string_view path);

// The time-out of one post, shortened to what is left of a flush.
std::chrono::milliseconds postTimeout(const Studio& studio);

} // namespace tarnix
