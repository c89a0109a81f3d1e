/*
 * Tells which clips have files that can be read now. offlineClips remembers its answers in the
 * footage state until forgetReachability clears them, while the folder report and relink ask the
 * disk each time. Code that changes clip paths has to call forgetReachability, as the answers are
 * kept by clip id and do not notice a new path.
 */
#include "core/footage/reachability.h"

#include <unistd.h>

#include <algorithm>
#include <map>

#include "core/footage/clip_access.h"
#include "core/footage/file_settling.h"
#include "core/footage/footage_state.h"
#include "core/search/search_state.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "store/clips.h"
#include "store/projects.h"

namespace tarnix {

bool clipReads(Studio& studio, const Clip& clip) {
    const ClipAccess::Scoped opened = studio.access->open(clip);
    const bool reads = isReadableFile(opened.url);
    opened.stop();
    return reads;
}

bool isReadableFile(const std::filesystem::path& path) {
    std::error_code error;
    // Links are followed, so a link to a regular file counts. A missing file or a failed status
    // gives false through the error code instead of throwing, and access is then not asked.
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), R_OK) == 0;
}

std::unordered_set<ClipID> offlineClips(Studio& studio, const std::vector<Clip>& among) {
    std::unordered_set<ClipID> offline;
    for (const Clip& clip : among) {
        // Only clips not asked about before touch the disk; both answers are remembered, readable
        // and unreadable.
        auto known = studio.footage.reachable.find(clip.id);
        if (known == studio.footage.reachable.end())
            known = studio.footage.reachable.emplace(clip.id, clipReads(studio, clip)).first;
        if (!known->second) offline.insert(clip.id);
    }
    return offline;
}

std::vector<UnreadableFolder> unreadableFolders(Studio& studio) {
    std::map<std::filesystem::path, std::int64_t> counts;
    for (const Project& project : projects(*studio.store))
        for (const Clip& clip : clipsIn(*studio.store, project.id))
            if (!clipReads(studio, clip)) ++counts[std::filesystem::path(clip.path).parent_path()];
    std::vector<UnreadableFolder> folders;
    for (auto& [folder, clips] : counts) folders.push_back({folder, clips});
    // The map yields folders in path order and the stable sort keeps that order among equal
    // counts: /a with 2, /b with 5 and /c with 2 come out as /b, /a, /c.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const UnreadableFolder& a, const UnreadableFolder& b) { return a.clips > b.clips; });
    return folders;
}

Relinked relink(Studio& studio, const std::filesystem::path& folder) {
    const std::filesystem::path normal = folder.lexically_normal();
    // "/x/Day1/" has no filename after normalizing, so its parent, "/x/Day1", supplies the name
    // "Day1".
    const std::string name = (normal.has_filename() ? normal : normal.parent_path()).filename().string();
    return runCommand(studio, "relink", name, [&] {
        // Without a sandbox there is no bookmark to store: what a relink can
        // tell is which of the clips under the folder read now.
        Relinked relinked;
        const std::vector<std::string> found = paths(*studio.store, folder.string());
        relinked.found = static_cast<std::int64_t>(found.size());
        std::vector<ClipID> readable;
        std::vector<SeenFile> seen;
        for (const std::string& path : found)
            if (isReadableFile(path)) {
                // Several clips may share one path, so `found` counts paths but `scoped` counts
                // clips: with 3 paths, 2 of them readable and one of those held by two clips, both
                // are 3.
                const std::vector<ClipID> rows = clipsAt(*studio.store, path);
                readable.insert(readable.end(), rows.begin(), rows.end());
                if (const std::optional<FileStamp> stamp = fileStampOf(path))
                    for (const ClipID id : rows) seen.push_back({id, path, *stamp, std::nullopt});
            }
        relinked.scoped = static_cast<std::int64_t>(readable.size());
        // Runs even when none of the files read, since clips remembered as readable may have gone
        // offline.
        if (relinked.found > 0) {
            forgetReachability(studio);
            invalidateIndex(studio);
            // Clips left waiting for their files go on now that they read;
            // those whose files are no longer what was indexed start again.
            reindexChanged(studio, std::move(seen));
            // Gets every readable clip, including those whose file gave no stamp and so were not
            // compared for changes.
            relinked.queued = studio.footage.requeueExisting(studio, readable);
        }
        return relinked;
    });
}

void forgetReachability(Studio& studio) {
    studio.footage.reachable.clear();
    forgetDuplicatePreference(studio);
}

} // namespace tarnix
