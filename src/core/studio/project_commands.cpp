/*
 * Wraps the store's project functions as studio commands. Changes run inside runCommand, which
 * logs and times them, while plain reads and existingProject go straight to the store. Creating
 * and renaming register an UndoStep whose actions hold the shared store pointer and copied values,
 * not the studio.
 */
#include "core/studio/project_commands.h"

#include <memory>

#include "core/studio/command_runner.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "domain/base/error.h"
#include "store/focus.h"
#include "store/projects.h"
#include "store/snapshot.h"
#include "store/studio_store.h"

namespace tarnix {

// The argument's type picks the store's function of the same name, so this doesn't call itself.
std::vector<Project> projects(Studio& studio) { return projects(*studio.store); }

std::unordered_map<ProjectID, ShootSpan> shootSpans(Studio& studio) { return shootSpans(*studio.store); }

Project existingProject(Studio& studio, ProjectID id) {
    std::optional<Project> found = project(*studio.store, id);
    if (!found) throw noSuchRow("project", id.raw);
    return std::move(*found);
}

Project createProject(Studio& studio, const std::string& name, const std::vector<std::string>& tags, bool inSearch) {
    return runCommand(studio, "create_project", std::nullopt, [&] {
        const Project project = createProject(*studio.store, name, tags, inSearch);
        // A failed read leaves the project made and offers no undo.
        auto kept = std::make_shared<std::optional<ProjectSnapshot>>(snapshot(*studio.store, project.id));
        // Both actions share kept: undo overwrites it with the rows it removes, and redo restores
        // from it. The snapshot taken above is its content until the first undo.
        std::shared_ptr<StudioStore> store = studio.store;
        // Undo keeps what it deletes: a project an import made holds clips
        // and their analysis by then, which redo brings back with it.
        registerUndo(studio, UndoStep{"New Project",
                                      [store, kept, id = project.id] { *kept = dropProject(*store, id); },
                                      [store, kept] { restoreProject(*kept, *store); },
                                      {},
                                      {}});
        return project;
    });
}

void renameProject(Studio& studio, ProjectID id, const std::string& name) {
    runCommand(studio, "rename_project", std::nullopt, [&] {
        // Read before the write, because undo needs the old name.
        const std::optional<Project> before = project(*studio.store, id);
        if (!before) return;
        renameProject(*studio.store, id, name);
        std::shared_ptr<StudioStore> store = studio.store;
        // The names are captured by value, since the name parameter is a reference that may not
        // outlive the call, while the step does.
        registerUndo(studio, UndoStep{"Rename Project",
                                      [store, id, old = before->name] { renameProject(*store, id, old); },
                                      [store, id, name] { renameProject(*store, id, name); },
                                      {},
                                      {}});
    });
}

void setProjectInSearch(Studio& studio, ProjectID id, bool inSearch) {
    runCommand(studio, "set_project_in_search", std::string(inSearch ? "on" : "off"), [&] {
        setProjectInSearch(*studio.store, id, inSearch);
        // Comes after the write, so that a rebuild started by the callback reads the new setting;
        // a write that throws leaves the index as it was.
        invalidateIndex(studio);
    });
}

void deleteProject(Studio& studio, ProjectID id) {
    runCommand(studio, "delete_project", std::nullopt, [&] {
        // Deleting comes first: if it throws, the undo steps, the index and the stacks generation
        // stay untouched.
        deleteProject(*studio.store, id);
        // Earlier steps may refer to the project's rows, which are gone.
        studio.undoManager.removeAllActions();
        invalidateIndex(studio);
        // Raised before the callback, so that a listener comparing generations already sees the
        // new one.
        ++studio.stacksGeneration;
        if (studio.onStacksChanged) studio.onStacksChanged();
    });
}

std::optional<ProjectSnapshot> dropProject(StudioStore& store, ProjectID id) { return removeProject(store, id); }

void restoreProject(const std::optional<ProjectSnapshot>& snapshot, StudioStore& store) {
    if (snapshot) restore(store, *snapshot);
}

} // namespace tarnix
