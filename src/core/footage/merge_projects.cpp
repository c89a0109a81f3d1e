#include "core/footage/merge_projects.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "core/footage/move_clips.h"
#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/project_commands.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/projects.h"
#include "store/snapshot.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

// What one source gave up, for the undo step.
struct Merged {
    ProjectID project;
    std::vector<ClipID> clips; // those that moved
    std::vector<StackID> stacks;
    // Taken as the emptied project is deleted, so it holds what the delete
    // took along and none of the clips and stacks that moved.
    std::optional<ProjectSnapshot> removed;
};

// Whether the merge deleted the project that was current.
bool deletedCurrent(const std::vector<Merged>& merged, std::optional<ProjectID> current) {
    return current && std::any_of(merged.begin(), merged.end(),
                                  [&](const Merged& source) { return source.removed && source.project == *current; });
}

} // namespace

void mergeProjects(Studio& studio, const std::vector<ProjectID>& projects, ProjectID into) {
    runCommand(studio, "merge_projects", std::to_string(projects.size()) + " projects", [&] {
        std::vector<ProjectID> sources = projects;
        std::erase(sources, into);
        if (sources.empty()) return;
        // Every source left empty would be deleted into nothing.
        existingProject(studio, into);

        StudioStore& store = *studio.store;
        const std::optional<ProjectID> current = currentProject(store);
        std::vector<Merged> merged;
        for (ProjectID source : sources) {
            if (!project(store, source)) continue;
            Merged record{source, {}, stackIDs(store, source), std::nullopt};
            std::vector<ClipID> clips;
            for (const Clip& clip : clipsIn(store, source)) clips.push_back(clip.id);
            for (const ClipMove& move : moveClips(store, clips, into)) record.clips.push_back(move.clip);
            moveStacks(store, record.stacks, into);
            // Clips whose path `into` already holds keep the source alive.
            if (clipsIn(store, source).empty()) record.removed = removeProject(store, source);
            merged.push_back(std::move(record));
        }
        if (deletedCurrent(merged, current)) setCurrentProject(store, into);

        std::shared_ptr<StudioStore> shared = studio.store;
        const auto undo = [shared, merged, current] {
            for (const Merged& source : merged) {
                if (source.removed) restore(*shared, *source.removed);
                moveClips(*shared, source.clips, source.project);
                moveStacks(*shared, source.stacks, source.project);
            }
            if (current) setCurrentProject(*shared, *current);
        };
        const auto redo = [shared, merged, current, into] {
            for (const Merged& source : merged) {
                moveClips(*shared, source.clips, into);
                moveStacks(*shared, source.stacks, into);
                if (source.removed) deleteProject(*shared, source.project);
            }
            if (deletedCurrent(merged, current)) setCurrentProject(*shared, into);
        };
        registerUndo(studio, UndoStep{"Merge Projects", undo, redo, {}, {}});

        refreshMovedProjects(studio, {into});
        invalidateIndex(studio);
        ++studio.stacksGeneration;
        if (studio.onStacksChanged) studio.onStacksChanged();
    });
}

} // namespace tarnix
