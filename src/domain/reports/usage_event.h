#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "domain/base/date.h"

namespace tarnix {

// One counted command run, as the daily usage report counts it.
struct UsageEvent {
    std::string action;
    Date at;
    double ms = 0;
    std::optional<std::string> detail; // only "index_clip" runs carry one
    // A search with the same text as the previous search at most 600
    // seconds earlier.
    bool isRepeat = false;

    bool operator==(const UsageEvent& other) const;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::UsageEvent> {
    std::size_t operator()(const tarnix::UsageEvent& event) const noexcept;
};
