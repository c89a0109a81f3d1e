#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/base/id.h"

namespace tarnix {

// What copying a project package into this studio did: the project it went
// into and the clips it copied, each under its ids on both sides.
struct PackageCopy {
    struct CopiedClip {
        ClipID from; // its id in the package
        ClipID to; // its id in this studio
        std::string path;

        bool operator==(const CopiedClip&) const = default;
    };

    ProjectID project;
    std::vector<CopiedClip> clips;
    std::int64_t skipped = 0; // package clips whose path the project already had

    bool operator==(const PackageCopy&) const = default;
};

} // namespace tarnix
