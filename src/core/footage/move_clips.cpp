/*
 * Moves clips between projects as undoable commands, either into an existing project or into one
 * made for them. The store does the move and answers with the clips that really moved and where
 * each came from; undo, redo and the relabelling afterwards all work from that answer, not from
 * the clips asked for. The undo steps hold the store by shared pointer and call its own overload
 * of moveClips, so running them starts no new command and registers no further step.
 */
#include "core/footage/move_clips.h"

#include <memory>
#include <optional>
#include <unordered_map>

#include "core/footage/footage_state.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/project_commands.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "store/focus.h"
#include "store/index_entries.h"
#include "store/projects.h"
#include "store/snapshot.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

std::vector<ClipID> clipIDs(const std::vector<ClipMove>& moved) {
    std::vector<ClipID> ids;
    for (const ClipMove& move : moved) ids.push_back(move.clip);
    return ids;
}

// Each clip back into the project it came from.
void moveBack(StudioStore& store, const std::vector<ClipMove>& moved) {
    // A store move takes one target per call, so clips are grouped by origin: clips 1 and 2 from
    // project A and clip 3 from project B make two calls.
    std::unordered_map<ProjectID, std::vector<ClipID>> byProject;
    for (const ClipMove& move : moved) byProject[move.from].push_back(move.clip);
    for (const auto& [project, clips] : byProject) moveClips(store, clips, project);
}

// The target and each origin, as a set, so a project that gave up many clips is relabelled once.
std::unordered_set<ProjectID> touchedProjects(const std::vector<ClipMove>& moved, ProjectID target) {
    std::unordered_set<ProjectID> projects{target};
    for (const ClipMove& move : moved) projects.insert(move.from);
    return projects;
}

// The index is invalidated only when at least one label was written.
void reloadProjectAttributes(Studio& studio, ProjectID project) {
    const std::vector<IndexEntry> entries = indexEntries(*studio.store, {project});
    if (studio.footage.relabelShots(studio, entries) > 0) invalidateIndex(studio);
}

} // namespace

std::int64_t moveClips(Studio& studio, const std::vector<ClipID>& clips, ProjectID project) {
    return runCommand(studio, "move_clips", std::to_string(clips.size()) + " clips", [&]() -> std::int64_t {
        existingProject(studio, project);
        const std::vector<ClipMove> moved = moveClips(*studio.store, clips, project);
        if (moved.empty()) return 0;
        std::shared_ptr<StudioStore> store = studio.store;
        registerUndo(studio, UndoStep{"Move Clips",
                                      [store, moved] { moveBack(*store, moved); },
                                      [store, moved, project] { moveClips(*store, clipIDs(moved), project); },
                                      {},
                                      {}});
        refreshMovedProjects(studio, touchedProjects(moved, project));
        return std::int64_t(moved.size());
    });
}

Project moveClipsToNewProject(Studio& studio, const std::vector<ClipID>& clips, const std::string& name) {
    return runCommand(studio, "move_clips", std::to_string(clips.size()) + " clips, new project", [&] {
        const Project made = createProject(*studio.store, name, {}, false);
        // Taken before any clip arrives, so redo restores an empty project and then moves the
        // clips in itself.
        const std::optional<ProjectSnapshot> kept = snapshot(*studio.store, made.id);
        const std::vector<ClipMove> moved = moveClips(*studio.store, clips, made.id);
        setCurrentProject(*studio.store, made.id);
        markOpened(*studio.store, made.id, Date::now());

        std::shared_ptr<StudioStore> store = studio.store;
        // The clips leave before the project is deleted, as a delete takes along what the project
        // still holds. The project the first moved clip came from becomes current.
        const auto undo = [store, moved, id = made.id] {
            moveBack(*store, moved);
            if (!moved.empty()) setCurrentProject(*store, moved.front().from);
            deleteProject(*store, id);
        };
        // The project has to be back, under the id captured here, before clips can move into it
        // and it can become current.
        const auto redo = [store, moved, kept, id = made.id] {
            if (kept) restore(*store, *kept);
            moveClips(*store, clipIDs(moved), id);
            setCurrentProject(*store, id);
        };
        registerUndo(studio, UndoStep{"Make a New Project", undo, redo, {}, {}});
        refreshMovedProjects(studio, touchedProjects(moved, made.id));
        // Done even when no shot was relabelled, since the new project exists whether or not a
        // clip moved.
        invalidateIndex(studio);
        return made;
    });
}

void refreshMovedProjects(Studio& studio, const std::unordered_set<ProjectID>& projects) {
    // The try block lies inside the loop, so a failure in one project does not keep the others
    // from being relabelled.
    for (ProjectID id : projects) {
        try {
            if (!project(*studio.store, id)) continue;
            runCommand(studio, "refresh_attributes", std::string("force"),
                       [&] { reloadProjectAttributes(studio, id); });
        } catch (...) {
            // The move stands; labels catch up at the next refresh.
        }
    }
}

} // namespace tarnix
