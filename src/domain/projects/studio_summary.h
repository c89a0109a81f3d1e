#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/base/date.h"

namespace tarnix {

// Where a studio is, what its files take on disk and how much it holds, as
// the library window and the tools report it.
struct StudioSummary {
    std::string name;
    std::string location; // the folder's path
    std::int64_t databaseBytes = 0; // with its log and shared memory
    std::int64_t previewBytes = 0; // the offline copies of pictures and audio
    std::int64_t footageBytes = 0; // the clips' own files
    std::int64_t drives = 0;
    std::int64_t projects = 0;
    std::int64_t clips = 0;
    std::int64_t shots = 0;
    std::int64_t wordsTranscribed = 0;
    std::int64_t notes = 0;
    std::int64_t stacks = 0;
    std::int64_t people = 0;
    std::int64_t faces = 0;
    bool facesOn = false;
    std::vector<Date> backups; // newest first

    bool operator==(const StudioSummary&) const = default;
};

} // namespace tarnix
