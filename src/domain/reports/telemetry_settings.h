#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tarnix {

// What the user chose to share and how far usage was reported.
struct TelemetrySettings {
    std::string install; // the install identifier
    bool usage = false; // usage reports allowed
    bool crashes = false; // crash reports allowed
    bool shown = false; // the sharing choice was shown
    std::optional<std::string> sentThrough;

    bool operator==(const TelemetrySettings& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::TelemetrySettings> {
    std::size_t operator()(const tarnix::TelemetrySettings& settings) const noexcept;
};
