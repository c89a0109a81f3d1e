/*
 * Holds where the user is working, and moves clips and stacks between projects. The search focus
 * and the current project are columns of the studio table's row 1; the setters only update that
 * row, so it must already exist. moveClips and moveStacks each run in one transaction, and
 * moveClips reports where each moved clip came from.
 */
#include "store/focus.h"

namespace tarnix {

SearchFocus searchFocus(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    const std::optional<std::string> text = conn->value<std::string>("SELECT focus FROM studio WHERE id = 1");
    // A missing row and a text that names no known focus both fall back to the project focus, so
    // reading the setting needs no error path.
    if (!text) return SearchFocus::project;
    return searchFocusFromText(*text).value_or(SearchFocus::project);
}

void setSearchFocus(StudioStore& store, SearchFocus focus) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE studio SET focus = ? WHERE id = 1", {toText(focus)});
}

std::optional<ProjectID> currentProject(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    // The join reads a deleted current project as none, so deleting a
    // project needs no clean-up of the setting.
    const std::optional<std::int64_t> found = conn->value<std::int64_t>(
        "SELECT p.id FROM studio s JOIN project p ON p.id = s.current_project WHERE s.id = 1");
    if (!found) return std::nullopt;
    return ProjectID(*found);
}

// Passing no project stores NULL, which the join in currentProject then reads as none.
void setCurrentProject(StudioStore& store, std::optional<ProjectID> project) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE studio SET current_project = ? WHERE id = 1", {project});
}

void markOpened(StudioStore& store, ProjectID project, Date at) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE project SET opened_at = ? WHERE id = ?", {at, project});
}

// Spans run from a project's earliest to its latest recording. Clips without a recording time are
// ignored, so a project with no dated clip has no entry, and one with a single dated clip gets
// equal ends.
std::unordered_map<ProjectID, ShootSpan> shootSpans(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    Statement statement = conn->prepare("SELECT project_id, MIN(recorded_at), MAX(recorded_at) FROM clip "
                                        "WHERE recorded_at IS NOT NULL GROUP BY project_id");
    statement.bind({});
    std::unordered_map<ProjectID, ShootSpan> spans;
    while (statement.step())
        spans[ProjectID(statement.int64(0))] = ShootSpan::between(Date{statement.real(1)}, Date{statement.real(2)});
    return spans;
}

// Returns only the clips that really moved, which may be fewer than were given. Moving clips 1 and
// 2 to project 7, when 1 is in project 5 and 2 is already in 7, returns just clip 1 with 5 as its
// origin.
std::vector<ClipMove> moveClips(StudioStore& store, const std::vector<ClipID>& clips, ProjectID to) {
    StudioStore::Guard conn = store.connection();
    std::vector<ClipMove> moved;
    if (clips.empty()) return moved;
    store.transaction([&] {
        for (ClipID clip : clips) {
            const std::optional<std::int64_t> current =
                conn->value<std::int64_t>("SELECT project_id FROM clip WHERE id = ?", {clip});
            // Skips unknown clips and those already in the target. A clip listed twice is
            // therefore reported once, because the second pass finds it moved.
            if (!current || *current == to.raw) continue;
            // A clip whose path the target already holds stays where it is.
            if (conn->run("UPDATE OR IGNORE clip SET project_id = ? WHERE id = ?", {to, clip}) == 1)
                moved.push_back(ClipMove{clip, ProjectID(*current)});
        }
    });
    return moved;
}

// Changes only the project of the stack rows; the clips are moved separately by moveClips.
void moveStacks(StudioStore& store, const std::vector<StackID>& stacks, ProjectID to) {
    StudioStore::Guard conn = store.connection();
    if (stacks.empty()) return;
    store.transaction([&] {
        for (StackID stack : stacks) conn->run("UPDATE stack SET project_id = ? WHERE id = ?", {to, stack});
    });
}

std::vector<StackID> stackIDs(StudioStore& store, ProjectID project) {
    StudioStore::Guard conn = store.connection();
    std::vector<StackID> ids;
    for (std::int64_t id : conn->int64Column("SELECT id FROM stack WHERE project_id = ? ORDER BY id", {project}))
        ids.emplace_back(id);
    return ids;
}

} // namespace tarnix
