#include "core/diagnostics/report_requests.h"

#include <algorithm>

namespace tarnix {

namespace {

constexpr std::chrono::milliseconds requestTimeout{30000};

} // namespace

std::string reportURL(const std::string& endpoint, std::string_view path) {
    std::string url = endpoint;
    while (url.ends_with('/')) url.pop_back();
    return url + "/" + std::string(path);
}

std::chrono::milliseconds postTimeout(const Studio& studio) {
    if (!studio.telemetry.postDeadline) return requestTimeout;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*studio.telemetry.postDeadline -
                                                                            std::chrono::steady_clock::now());
    return std::clamp(left, std::chrono::milliseconds(1), requestTimeout);
}

bool postJSON(Studio& studio, const std::string& json, std::string_view path) {
    const auto& host = studio.telemetry.host;
    if (!host || !reportAddressTaken(host->endpoint) || !studio.adapters.poster) return false;
    if (studio.telemetry.postDeadline && std::chrono::steady_clock::now() >= *studio.telemetry.postDeadline)
        return false;
    try {
        const PostAnswer answer =
            studio.adapters.poster->post(reportURL(host->endpoint, path), json, "", postTimeout(studio));
        return answer.status >= 200 && answer.status <= 299;
    } catch (...) {
        return false;
    }
}

} // namespace tarnix
