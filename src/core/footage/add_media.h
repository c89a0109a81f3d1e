#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "domain/projects/project.h"

namespace tarnix {

class Studio;

// What one run of adding media did.
struct MediaImport {
    std::optional<Project> project; // absent when the run found nowhere to add to
    bool createdProject = false;
    std::vector<Clip> added; // in the order of the found files
    // Files already clips of the project whose stored bookmark was replaced.
    std::int64_t relinked = 0;
    // Files already clips of the project, bookmark or not.
    std::int64_t alreadyThere = 0;
    std::map<std::string, std::int64_t> skipped; // media extensions no source here reads
    bool matchedShoot = false; // chosen because the recording dates continue its footage
    std::int64_t found = 0; // unreachable clips elsewhere now pointing at a found file
    std::optional<std::filesystem::path> folder; // the one folder given, when it was one
    std::optional<std::string> fromPackage;
    // Files were still being written into a folder given: it is looked at
    // until it stands still for the arrival span, and walked again each
    // time it has stood still for the settle time after a change. The
    // import grown by the files a walk added goes to Studio::onImportGrown
    // under the same `arrivals` number, and once more with this cleared
    // when the look ends.
    bool stillArriving = false;
    std::int64_t arrivals = 0; // that look's number; 0 when there is none
    // That look was left by the last run and taken up at this launch
    // (takeUpArrivals): no caller of this run waits for it.
    bool resumed = false;

    std::int64_t unreadable() const;
    bool isEmpty() const { return added.empty() && relinked == 0 && found == 0; }

    bool operator==(const MediaImport&) const = default;
};

// The command "add_media" (detail: "<n> urls"): makes the media files among
// the files and folders clips of one project and queues them for indexing.
// Without a project it takes the one already holding most of the files,
// else the one whose footage their recording dates continue, else a new one
// named `name` or after the folders and dates. Not undoable as a whole: the
// new project and the clips found on another drive are undone on their own.
// A path mediaPaths refuses ends the run before anything is done. A folder
// written to within the settle time is looked at until it has stood still
// for the arrival span, and walked again, on the main thread, each time it
// has stood still for the settle time after a change: its new files go to
// the project that now holds most of the import's files (the one chosen
// when none does). A file an earlier walk of the import found, or one that
// is a clip of the studio already, is never taken, so a clip moved
// elsewhere meanwhile stays there. The look is kept in the studio: a quit
// leaves it to takeUpArrivals. It ends, too, once the project is deleted
// or the folders are gone.
MediaImport addMedia(Studio& studio, const std::vector<std::filesystem::path>& urls, std::optional<ProjectID> project,
                     const std::optional<std::string>& name = std::nullopt);

// Takes up, at launch, the looks at arriving files that the last run left:
// whatever landed in their folders meanwhile is walked and added once the
// folders have settled, and each looks on as after a walk. A look whose
// folders are all gone is dropped.
void takeUpArrivals(Studio& studio);

// The same into a named project; answers the clips added.
std::vector<Clip> addMedia(Studio& studio, const std::vector<std::filesystem::path>& urls, ProjectID project);

// What runs of add_media for many projects leave to their caller, to do
// once for all of them.
struct GatheredImports {
    std::vector<ClipID> queued; // the new clips, to queue
    std::vector<std::pair<ClipID, std::filesystem::path>> drives; // clips whose drive is to be recorded
    // The files whose offline namesakes have been looked for: once a run
    // has made a file a clip, later runs naming it would only find that
    // clip, so each file is looked for once however many runs name it.
    std::unordered_set<std::string> lookedFor;
    // The file whose clip a run was writing when it failed, for the
    // caller to name; none once its clips are written.
    std::optional<std::filesystem::path> writing;
};

// add_media into an existing project for a caller that runs it for many
// projects in one transaction: the paths already checked by mediaPaths, and
// the queuing, the drives, the timecode backfill and the index change left
// to the caller.
MediaImport addMediaGathering(Studio& studio, const std::vector<std::filesystem::path>& checked, ProjectID project,
                              GatheredImports& gathered);

// The files and folders a caller gave, each checked and resolved as media
// to add (callerPath); refuses the whole list at the first path refused.
std::vector<std::filesystem::path> mediaPaths(const std::vector<std::filesystem::path>& given);
// The same for one of many lists that may share paths: a path in `checked`
// is not checked again, and a path checked now is kept there.
std::vector<std::filesystem::path> mediaPaths(const std::vector<std::filesystem::path>& given,
                                              std::map<std::filesystem::path, std::filesystem::path>& checked);

} // namespace tarnix
