#pragma once

#include <cstdint>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/clip.h"

namespace tarnix {

class Studio;

// What a relink of a folder found.
struct Relinked {
    std::int64_t found = 0; // distinct clip paths under the folder, over all projects
    std::int64_t scoped = 0; // clip rows among them whose file reads now
    std::int64_t queued = 0; // clips among those queued to finish their indexing

    // No footage of this studio lies in the folder.
    bool isEmpty() const { return found == 0; }
    // Footage lies there but none of it can be read.
    bool refused() const { return found > 0 && scoped == 0; }

    bool operator==(const Relinked&) const = default;
};

// A folder holding clips that cannot be read, and how many.
struct UnreadableFolder {
    std::filesystem::path folder;
    std::int64_t clips = 0;

    bool operator==(const UnreadableFolder&) const = default;
};

// Whether a regular file this process may read is at the path.
bool isReadableFile(const std::filesystem::path& path);
// Whether the clip's file opens and is readable; the access opening
// started is ended either way. Throws what opening throws.
bool clipReads(Studio& studio, const Clip& clip);

// The given clips whose files cannot be read. An answer is remembered per
// clip, both ways, until clip paths change.
std::unordered_set<ClipID> offlineClips(Studio& studio, const std::vector<Clip>& among);

// The folders of every unreadable clip of the studio, tested afresh, most
// clips first.
std::vector<UnreadableFolder> unreadableFolders(Studio& studio);

// The command "relink" (detail: the folder's name) for a folder the user has
// just chosen: finds the clips stored under it and, when there are any,
// drops what was remembered of their reachability so they are tried again.
Relinked relink(Studio& studio, const std::filesystem::path& folder);

// Drops the reachability answers and what the search derived from them.
void forgetReachability(Studio& studio);

} // namespace tarnix
