#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tarnix {

class Studio;

// The longest a report post may wait for its answer.
inline constexpr std::chrono::milliseconds reportTimeout{30000};

// The endpoint with a request path appended as further path components;
// an endpoint with or without its trailing slash gives the same address.
std::string reportURL(const std::string& endpoint, std::string_view path);

// Posts JSON to the report service's path ("api/usage", "api/crash") off
// the main thread, and hands `then` whether it was delivered (a status from
// 200 to 299) on the main thread, unless the studio has gone by then.
// Without a host, a report address that is not taken or a poster, nothing
// is attempted and the answer is false at once. Logs nothing, never retries.
// During the flush at quit the post runs right here instead, bounded by
// what is left of the flush: the main thread is waiting for it and no
// longer serves its queue.
void postJSON(Studio& studio, std::string json, std::string_view path, std::function<void(Studio&, bool)> then);

} // namespace tarnix
