#pragma once

#include <cstdint>
#include <filesystem>

namespace tarnix::testing {

// The threads of this process, as the kernel lists them.
inline std::int64_t threadCount() {
    std::int64_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

} // namespace tarnix::testing
