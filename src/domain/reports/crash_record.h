#pragma once

#include <cstdint>
#include <string>

#include "domain/base/date.h"

namespace tarnix {

// What the crash handler of a process that ended by a fatal signal left
// behind: which process it was, and when it ended, to the second; and the
// file the crashing thread was reading, with what read it (empty when it
// read none).
struct CrashRecord {
    std::int32_t pid = 0;
    Date at;
    std::string reader;
    std::string reading;

    bool operator==(const CrashRecord&) const = default;
};

} // namespace tarnix
