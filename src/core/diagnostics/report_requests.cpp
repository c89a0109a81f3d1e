/*
 * Builds report addresses and posts JSON, reducing each outcome to delivered or not. A post
 * normally runs in the background, but once a deadline is set it runs on the calling thread within
 * the time left.
 */
#include "core/diagnostics/report_requests.h"
#include "core/diagnostics/telemetry_state.h"
#include "core/studio/studio.h"
#include "media/report_poster.h"

#include <algorithm>

namespace tarnix {

namespace {

// Any exception from the poster becomes false here, so callers handle a lost connection and a
// refused status alike.
bool delivered(const ReportPoster& poster, const std::string& url, const std::string& json,
               std::chrono::milliseconds timeout, std::stop_token stop) noexcept {
    try {
        const PostAnswer answer = poster.post(url, json, "", timeout, std::move(stop));
        return answer.status >= 200 && answer.status <= 299;
    } catch (...) {
        return false;
    }
}

} // namespace

// All trailing slashes are removed before one is added, so "base//" with "api/usage" gives
// "base/api/usage".
std::string reportURL(const std::string& endpoint, std::string_view path) {
    std::string url = endpoint;
    while (url.ends_with('/')) url.pop_back();
    return url + "/" + std::string(path);
}

void postJSON(Studio& studio, std::string json, std::string_view path, std::function<void(Studio&, bool)> then) {
    const auto& host = studio.telemetry.host;
    if (!host || !reportAddressTaken(host->endpoint) || !studio.adapters.poster) return then(studio, false);
    std::string url = reportURL(host->endpoint, path);
    if (const auto deadline = studio.telemetry.postDeadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        // With 5 seconds left the post may take 5, with 40 it is held to the usual 30, and at or
        // past the deadline nothing is sent.
        const bool answered =
            left.count() > 0 && delivered(*studio.adapters.poster, url, json, std::min(left, reportTimeout), {});
        return then(studio, answered);
    }
    // The task shares ownership of the poster and owns its texts, so it does not reach into the
    // studio while it runs.
    inBackground(
        studio,
        [poster = studio.adapters.poster, url = std::move(url), json = std::move(json)](std::stop_token stop) {
            return delivered(*poster, url, json, reportTimeout, std::move(stop));
        },
        [then = std::move(then)](Studio& alive, std::future<bool> answer) { then(alive, answer.get()); });
}

} // namespace tarnix
