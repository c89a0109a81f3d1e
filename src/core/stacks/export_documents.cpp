/*
 * Turns loose selects into the text of one export document and holds the steps that stack exports
 * share with it. exportRanges runs as a command: it resolves each select to its shot, clip and
 * checked range, gathers notes and chapter names in batches, then builds one item per select in
 * the given order. rangesDocument picks the writer for the format, while makeDocument wraps the
 * call so that an offline failure comes out as DrivesNeeded. Everything is read through the Studio
 * passed in, and the text is returned rather than written to a file.
 */
#include "core/stacks/export_documents.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/coverage/found_groups.h"
#include "core/footage/clip_access.h"
#include "core/footage/existing_footage.h"
#include "core/search/index_loader.h"
#include "core/search/search_index.h"
#include "core/stacks/range_commands.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "core/studio/studio_error.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/text.h"
#include "domain/footage/drives_needed.h"
#include "export/fcpxml_clips_document.h"
#include "export/fcpxml_document.h"
#include "export/xmeml_document.h"
#include "media/media_source.h"
#include "store/annotations.h"
#include "store/clips.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/volumes.h"

namespace tarnix {

namespace {

constexpr std::string_view appName = "Tarnix";

// A select after its lookups, so the later passes over notes, chapters and items need not ask the
// store for the shot or clip again.
struct Chosen {
    Shot shot;
    Clip clip;
    TimeRange range;
};

// The drives of the offline clips as the studio last saw them; a clip whose
// drive cannot be told adds nothing, and the sentence then names clips.
std::vector<std::string> offlineDrives(Studio& studio, const std::vector<Clip>& clips) {
    // A list searched by name keeps the order met: clips on drives A, B, A give A, B.
    std::vector<std::string> names;
    for (const Clip& offline : clips) {
        try {
            // The try sits inside the loop, so one failed lookup costs only that clip's drive. Let
            // out of here, an exception would take the place of the DrivesNeeded that makeDocument
            // is about to throw.
            const std::optional<Clip> stored = clip(*studio.store, offline.id);
            if (!stored || !stored->volumeID) continue;
            const std::optional<Drive> drive = volume(*studio.store, *stored->volumeID);
            if (drive && std::find(names.begin(), names.end(), drive->name) == names.end())
                names.push_back(drive->name);
        } catch (const std::exception&) {
            // A drive that cannot be read is one the sentence cannot name.
        }
    }
    return names;
}

// Each file's own channel count, read when the document names the file; a
// file that cannot be read leaves the writer's two.
XMEML::ChannelCount fileChannels(Studio& studio) {
    // Both members are captured by value, so the returned callable keeps no reference to the
    // studio parameter.
    return [access = studio.access, media = studio.adapters.media](const Clip& clip) {
        std::optional<std::int64_t> channels;
        dropFailure("read a file's channels", [&] {
            const ClipAccess::Scoped opened = access->open(clip);
            channels = media->audioChannels(opened.url);
            opened.stop();
        });
        return channels;
    };
}

} // namespace

std::vector<FCPXML::Note> exportNotes(const std::vector<Annotation>& annotations, double in, double out) {
    std::vector<FCPXML::Note> notes;
    for (const Annotation& note : annotations) {
        if (note.text.empty()) continue;
        const double start = note.range.start;
        const double end = note.range.end;
        // A range with start at or after end counts as a point, and both borders take it in. For a
        // select 10 to 20, a point at 20 is taken, a stretch 5 to 10 is not, and a stretch 5 to 12
        // is.
        const bool taken = start >= end ? in <= start && start <= out : start < out && end > in;
        // The clamp moves only stretches that begin before the select: the one from 5 to 12 is
        // placed at 10.
        if (taken) notes.push_back({std::min(std::max(start, in), out), note.text});
    }
    return notes;
}

std::string timelinesDocument(Studio& studio, ExportFormat format, const std::vector<FCPXML::Timeline>& timelines,
                              const ExportOptions& options) {
    if (isXMEML(format)) return XMEML::document(timelines, options, fileChannels(studio));
    return FCPXML::document(timelines, appName, options);
}

std::string rangesDocument(Studio& studio, ExportFormat format, const std::vector<FCPXML::Item>& items,
                           const std::optional<std::string>& event, const std::optional<std::string>& library) {
    // This branch passes event and library on as they are; the XMEML branch below has no use for
    // the library.
    if (!isXMEML(format)) return FCPXML::clipsDocument(items, event, library);
    FCPXML::Timeline timeline;
    // An event that is present wins, then a lone item's file name without its extension, so
    // "A001.mov" gives "A001". Items are counted, not clips: two selects of one clip get the app's
    // name.
    if (event)
        timeline.name = *event;
    else if (items.size() == 1)
        timeline.name = std::filesystem::path(items.front().clip.filename).stem().string();
    else
        timeline.name = appName;
    timeline.items = items;
    return XMEML::document(timeline, ExportOptions{}, fileChannels(studio));
}

std::string makeDocument(Studio& studio, const std::function<std::string()>& write) {
    try {
        return write();
    } catch (const FCPXML::ExportError& error) {
        // The bare throw passes on the same exception object, so callers still see the writer's
        // other cases, such as emptyStack.
        if (error.which() != FCPXML::ExportError::Case::offline) throw;
        // The clips go along with the drive names, because the names may be fewer or none when a
        // drive could not be told.
        throw DrivesNeeded(offlineDrives(studio, error.offlineClips()), error.offlineClips());
    }
}

std::vector<std::string> changedClips(Studio& studio, const std::vector<FCPXML::Item>& items,
                                      const ExportOptions& options) {
    const std::unordered_set<ClipID> changed = clipsWithChangedFiles(*studio.store);
    std::vector<std::string> names;
    if (changed.empty()) return names;
    // The order comes from this walk, since the set has none. Matching is by clip id, so two
    // different changed clips with the same file name are both listed. Pass the options the
    // document was made with, or the clips walked may not be those it names.
    for (const Clip& named : FCPXML::referencedClips(items, options))
        if (changed.contains(named.id)) names.push_back(named.filename);
    return names;
}

RangesExport exportRanges(Studio& studio, const std::vector<ShotRange>& selects, ExportFormat format,
                          const std::optional<std::string>& event, const std::optional<std::string>& library) {
    const std::string detail = std::string(toText(format)) + " " + std::to_string(selects.size());
    return runCommand(studio, "export_ranges", detail, [&] {
        StudioStore& store = *studio.store;
        std::vector<Chosen> chosen;
        // All selects are resolved before anything is built, so the first one that throws ends the
        // export with no text made.
        for (const ShotRange& select : selects) {
            const Shot found = existingShot(studio, select.shot);
            const std::optional<Clip> itsClip = clip(store, found.clipID);
            if (!itsClip) throw StudioError(StudioError::Case::unknownShot);
            // The in and out returned here, not those asked for, are what the notes and the item
            // use from now on.
            const auto [in, out] = checkRange(studio, found.id, select.range.start, select.range.end);
            chosen.push_back({found, *itsClip, {in, out}});
        }

        // Each shot is asked for once, while chosen keeps its repeats: a shot selected twice still
        // becomes two items, each with the notes of its own range.
        std::vector<ShotID> shots;
        std::unordered_set<ShotID> seen;
        for (const Chosen& select : chosen)
            if (seen.insert(select.shot.id).second) shots.push_back(select.shot.id);
        const auto notesByShot = annotationsOfShots(store, shots);

        // Grouped so that the index is loaded and walked once per project rather than once per
        // select. Selects from projects P, Q, P make two groups.
        std::vector<std::pair<ProjectID, std::vector<ShotID>>> byProject;
        for (const Chosen& select : chosen) {
            auto group = std::find_if(byProject.begin(), byProject.end(),
                                      [&](const auto& entry) { return entry.first == select.clip.projectID; });
            // insert answers an iterator to the new group, which stays good for the push_back
            // below even if the vector had to move its storage.
            if (group == byProject.end()) group = byProject.insert(byProject.end(), {select.clip.projectID, {}});
            group->second.push_back(select.shot.id);
        }
        std::unordered_map<ShotID, std::string> chapters;
        for (const auto& [project, projectShots] : byProject)
            chapters.merge(chapterNamesByShot(studio, projectShots, project));

        std::vector<FCPXML::Item> items;
        for (const Chosen& select : chosen) {
            FCPXML::Item item;
            item.clip = select.clip;
            item.range = select.range;
            if (const auto notes = notesByShot.find(select.shot.id); notes != notesByShot.end())
                item.notes = exportNotes(notes->second, select.range.start, select.range.end);
            if (const auto chapter = chapters.find(select.shot.id); chapter != chapters.end())
                item.chapter = chapter->second;
            items.push_back(std::move(item));
        }
        RangesExport exported;
        exported.text = makeDocument(studio, [&] { return rangesDocument(studio, format, items, event, library); });
        // The default options match those rangesDocument gives the XMEML writer; change both
        // together.
        exported.changedClips = changedClips(studio, items, ExportOptions{});
        return exported;
    });
}

std::unordered_map<ShotID, std::string> chapterNamesByShot(Studio& studio, const std::vector<ShotID>& shots,
                                                           ProjectID project) {
    std::unordered_map<ShotID, std::string> names;
    if (shots.empty()) return names;
    // Has to come before the index is read, or the project's chapters and entries may not be in
    // it.
    ensureIndexLoaded(studio, project);
    const SearchIndex& index = searchIndex(studio);
    const auto chapters = index.chapters().find(project);
    if (chapters == index.chapters().end()) return names;
    // Entries carry only a chapter key, so the names are put in a map first; emplace keeps the
    // first name of a repeated key.
    std::unordered_map<std::string, std::string> nameByKey;
    for (const Chapter& chapter : chapters->second) nameByKey.emplace(chapter.key, chapter.name);
    const std::unordered_set<ShotID> wanted(shots.begin(), shots.end());
    // The walk covers the whole index, whatever the number of shots, which is why callers hand
    // over a project's shots together. If several entries share a shot, the last one whose chapter
    // has a name decides.
    for (std::size_t i = 0; i < index.size(); ++i) {
        const ShotID shot = index.entry(i).shot.id;
        const std::optional<std::string>& chapter = index.values(i).chapter;
        if (!chapter || !wanted.contains(shot)) continue;
        if (const auto name = nameByKey.find(*chapter); name != nameByKey.end()) names[shot] = name->second;
    }
    return names;
}

std::unordered_map<std::string, std::string> foundMomentNames(Studio& studio, const std::vector<std::string>& keys,
                                                              ProjectID project) {
    std::unordered_map<std::string, std::string> names;
    // This also holds for an empty list of keys, which therefore loads nothing.
    if (std::none_of(keys.begin(), keys.end(), [](const std::string& key) { return key.starts_with("found/"); }))
        return names;
    for (const FoundMoment& found : loadFoundGroups(studio, project))
        names.emplace(found.moment.key, found.moment.name);
    return names;
}

} // namespace tarnix
