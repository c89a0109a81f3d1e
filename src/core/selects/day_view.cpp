/*
 * Builds the sheet of a project's day: the index tells which clips have shots and how many, the
 * store gives the clip and sync rows, and DayLayout arranges them with the index's chapters into
 * lanes named by laneName.
 */
#include "core/selects/day_view.h"

#include <unordered_map>
#include <unordered_set>

#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "store/clips.h"
#include "store/sync.h"

namespace tarnix {

std::string laneName(const Clip& clip) {
    if (clip.cameraLabel) return *clip.cameraLabel;
    if (clip.cameraModel) return *clip.cameraModel;
    return clip.kind == MediaKind::audio ? "Sound" : "Camera";
}

std::optional<DaySheet> day(Studio& studio, ProjectID project, std::optional<Date> asked) {
    return runCommand(studio, "day", std::nullopt, [&] {
        ensureIndexLoaded(studio, project);
        const SearchIndex& index = searchIndex(studio);
        std::unordered_set<ClipID> withShots;
        std::unordered_map<ClipID, std::int64_t> shots;
        for (std::size_t i = 0; i < index.size(); ++i) {
            const Clip& clip = index.entry(i).clip;
            if (clip.projectID != project) continue;
            // Noted even when the index has the clip as excluded, since the store's row decides
            // below whether it is shown.
            withShots.insert(clip.id);
            if (!clip.excluded) ++shots[clip.id];
        }
        std::vector<Clip> clips;
        // Clips without an indexed shot are left out, and so are photos.
        for (Clip& clip : clipsIn(*studio.store, project))
            if (!clip.excluded && clip.kind != MediaKind::photo && withShots.contains(clip.id))
                clips.push_back(std::move(clip));
        const auto parts = index.chapters().find(project);
        // A project without chapters still gets a sheet, with an empty list of parts.
        return DayLayout::sheet(clips, shots, syncsIn(*studio.store, project),
                                parts == index.chapters().end() ? std::vector<Chapter>{} : parts->second, asked,
                                laneName, UserCalendar::current());
    });
}

} // namespace tarnix
