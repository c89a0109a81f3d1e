#pragma once

#include <cstdint>

#include "domain/base/date.h"

namespace tarnix {

// What the crash handler of a process that ended by a fatal signal left
// behind: which process it was, and when it ended, to the second.
struct CrashRecord {
    std::int32_t pid = 0;
    Date at;

    bool operator==(const CrashRecord&) const = default;
};

} // namespace tarnix
