#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "domain/editorial/stack.h"

namespace tarnix {

// The outcome of one run of making stacks from the coverage picks.
struct MakeStacksReport {
    std::vector<Stack> stacks; // made or filled by the run
    std::int64_t added = 0; // selects the run added
    std::int64_t kept = 0; // the editor's own selects it left alone

    // The one line that tells the editor what happened.
    static std::string summary(const std::vector<Stack>& stacks, std::int64_t added, std::int64_t kept);

    bool operator==(const MakeStacksReport&) const = default;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::MakeStacksReport> {
    std::size_t operator()(const tarnix::MakeStacksReport& report) const noexcept;
};
