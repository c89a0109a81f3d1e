/*
 * Reads and writes project rows and tallies what each project holds. Whole projects are read
 * through projectSelect and projectFromRow, which must agree on the column order. Tags travel as
 * JSON text in one column: createProject writes it and tagsFromText reads it back leniently.
 */
#include "store/projects.h"

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "store/internal/projects.h"
#include "store/internal/rows.h"

namespace tarnix {

namespace {

// A tags column that is not a JSON array of texts reads as no tags: the
// project must still open.
std::vector<std::string> tagsFromText(const std::string& text) {
    try {
        const nlohmann::json value = parseJson(text);
        if (!value.is_array()) return {};
        std::vector<std::string> tags;
        for (const nlohmann::json& tag : value) {
            // One element that is not text drops the whole list: ["a", 3] reads as no tags, not as
            // "a".
            if (!tag.is_string()) return {};
            tags.push_back(tag.get<std::string>());
        }
        return tags;
    } catch (const DecodingError&) {
        return {};
    }
}

} // namespace

// Columns are taken by position: id, name, tags, in_search, created_at and the time last opened. A
// query that uses this must select them in that order. A NULL in the last leaves openedAt empty.
Project projectFromRow(const Statement& row) {
    Project project;
    project.id = ProjectID(row.int64(0));
    project.name = row.text(1);
    project.tags = tagsFromText(row.text(2));
    project.inSearch = row.int64(3) != 0;
    project.createdAt = Date{row.real(4)};
    if (auto opened = row.optionalReal(5)) project.openedAt = Date{*opened};
    return project;
}

std::vector<Project> projects(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->rows(projectSelect + " ORDER BY created_at", {}, projectFromRow);
}

std::optional<Project> project(StudioStore& store, ProjectID id) {
    StudioStore::Guard conn = store.connection();
    return conn->row(projectSelect + " WHERE id = ?", {id}, projectFromRow);
}

Project createProject(StudioStore& store, const std::string& name, const std::vector<std::string>& tags,
                      bool inSearch) {
    StudioStore::Guard conn = store.connection();
    const std::string tagsText = writeJson(nlohmann::json(tags));
    // Taken once, so that the stored row and the returned project carry the same time.
    const Date now = Date::now();
    conn->run("INSERT INTO project (name, tags, in_search, created_at) VALUES (?, ?, ?, ?)",
              {name, tagsText, inSearch, now});
    Project project;
    project.id = ProjectID(conn->lastInsertRowId());
    project.name = name;
    project.tags = tags;
    project.inSearch = inSearch;
    project.createdAt = now;
    return project;
}

void renameProject(StudioStore& store, ProjectID id, const std::string& name) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE project SET name = ? WHERE id = ?", {name, id});
}

void setProjectInSearch(StudioStore& store, ProjectID id, bool inSearch) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE project SET in_search = ? WHERE id = ?", {inSearch, id});
}

void deleteProject(StudioStore& store, ProjectID id) {
    StudioStore::Guard conn = store.connection();
    conn->run("DELETE FROM project WHERE id = ?", {id});
}

std::unordered_map<ProjectID, ProjectSummary> projectSummaries(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::unordered_map<ProjectID, ProjectSummary> summaries;
    // Each project starts with an empty summary, so one without clips is still in the result.
    for (std::int64_t id : conn->int64Column("SELECT id FROM project")) summaries[ProjectID(id)] = ProjectSummary{};

    // Gives one row per combination of states, which the loop adds up. Three clips indexed with
    // audio indexed, two indexed with audio pending and one failed in both make 6 clips, 5
    // indexed, 1 failed and 3 audioDone. COALESCE covers groups in which no clip has a duration.
    Statement clips = conn->prepare("SELECT project_id, index_state, audio_state, COUNT(*), COALESCE(SUM(duration), 0) "
                                    "FROM clip GROUP BY project_id, index_state, audio_state");
    clips.bind({});
    while (clips.step()) {
        ProjectSummary& summary = summaries[ProjectID(clips.int64(0))];
        const std::string state = clips.text(1);
        const std::int64_t count = clips.int64(3);
        summary.clips += count;
        summary.seconds += clips.real(4);
        // Any state other than these two counts as pending, so the three counts add up to clips.
        if (state == "indexed")
            summary.indexed += count;
        else if (state == "failed")
            summary.failed += count;
        else
            summary.pending += count;
        if (clips.text(2) == "indexed") summary.audioDone += count;
    }

    // Shots are counted in a query of their own, because joining them to the clips above would
    // count a clip and its duration once per shot.
    Statement shots = conn->prepare(
        "SELECT c.project_id, COUNT(*) FROM shot s JOIN clip c ON c.id = s.clip_id GROUP BY c.project_id");
    shots.bind({});
    while (shots.step()) {
        const auto listed = summaries.find(ProjectID(shots.int64(0)));
        if (listed != summaries.end()) listed->second.shots = shots.int64(1);
    }
    return summaries;
}

} // namespace tarnix
