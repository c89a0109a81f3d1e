#pragma once

#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "domain/base/bytes.h"
#include "domain/base/id.h"
#include "domain/base/log.h"
#include "domain/footage/clip.h"

namespace tarnix {

// The one place the core turns a clip row into a file it may read, and makes
// the bookmarks it stores. There is no sandbox here: no bookmark is ever
// made, clips open by their stored path, and a bookmark already stored (by
// a studio that came from a sandboxed computer) is kept but not used. One
// per studio service, shared with the indexer's threads.
class ClipAccess {
public:
    // An opened clip file. `scoped` says access was started on `url` and
    // must be ended with stop(); without a sandbox it never is.
    struct Scoped {
        std::filesystem::path url;
        bool scoped = false;

        void stop() const {}
    };

    // Nothing: bookmarks exist only inside a sandbox.
    static std::optional<Bytes> makeBookmark(const std::filesystem::path& file);

    // The clip's stored path; whether a file is there is the caller's test.
    Scoped open(const Clip& clip) const;

    // Whether a failure reading the clip only means its file is out of reach
    // now (gone, unplugged, unreadable); the indexer leaves such a clip for
    // later instead of marking it failed. Never throws: whatever goes wrong
    // while looking counts as out of reach.
    bool clipIsUnreachable(const Clip& clip, std::exception_ptr error) const;

    // A stored path (and bookmark) that must exist on disk, as followed
    // folders open theirs; nothing when nothing is there.
    static std::optional<Scoped> scopedURL(const std::filesystem::path& path, const std::optional<Bytes>& bookmark);

    // Logs a clip's access problem, once per clip for the life of the
    // access.
    void report(const Clip& clip, std::string_view message);

private:
    std::mutex mutex_;
    std::unordered_set<ClipID> reported_;
    const Logger log_{"access"};
};

} // namespace tarnix
