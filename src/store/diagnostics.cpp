/*
 * Answers the questions a diagnostics report asks of the studio store: schema version, clips per
 * stage and state, timings, setting counts, and the user's texts to strike out. Most queries take
 * a connection guard and run fixed SQL, while recentIndexRuns only narrows recentTimings to one
 * action. redactionStrings does the most work: it first gathers names and texts from many tables
 * through the helpers at the top, then splits those that are JSON arrays into their elements.
 */
#include "store/diagnostics.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "store/usage.h"

namespace tarnix {

namespace {

// Pairs each stage name with the clip column that holds its state. stageCounts joins the column
// name into its SQL, since a column cannot be a bound parameter, so these must stay fixed names
// and never come from input.
constexpr std::array<std::pair<const char*, const char*>, 5> stageColumns{{
    {"visual", "index_state"},
    {"audio", "audio_state"},
    {"faces", "face_state"},
    {"speakers", "speaker_state"},
    {"sync", "sync_state"},
}};

// Column 0 of every row, NULLs skipped.
void appendColumnTexts(Connection& conn, const std::string& sql, const std::vector<Value>& values,
                       std::vector<std::string>& texts) {
    Statement statement = conn.prepare(sql);
    statement.bind(values);
    while (statement.step())
        if (!statement.isNull(0)) texts.push_back(statement.text(0));
}

// Cuts at the last dot only: "a.b.mov" gives "a.b", while "clip" and ".hidden" come back whole.
std::string withoutExtension(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

// The last three folder names of a path, in path order; either slash
// separates, so paths written on Windows split the same way.
std::vector<std::string> lastFolders(const std::string& path) {
    // For "/Volumes/Card/Day 1/A001/c.mov" the pieces are Volumes, Card, Day 1, A001 and c.mov;
    // the last is dropped as the file name, and Card, Day 1 and A001 are returned. A bare file
    // name gives an empty list.
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            // Empty pieces are skipped, so a leading or doubled slash adds no name. The clear
            // below is needed because a moved-from string may hold anything.
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    if (!pieces.empty()) pieces.pop_back();
    // Capped at the number of pieces, so that stepping back from the end stays inside the vector
    // when there are fewer than three folders.
    const std::size_t keep = std::min<std::size_t>(3, pieces.size());
    return std::vector<std::string>(pieces.end() - static_cast<std::ptrdiff_t>(keep), pieces.end());
}

// A text in the form of project.tags (a JSON array of texts) stands for its
// elements; anything else stands for itself.
std::optional<std::vector<std::string>> textArray(const std::string& text) {
    // Spares ordinary texts the cost of a parse and an exception.
    if (!text.starts_with('[')) return std::nullopt;
    try {
        const nlohmann::json array = parseJson(text);
        if (!array.is_array()) return std::nullopt;
        std::vector<std::string> elements;
        for (const nlohmann::json& element : array) {
            // One element that is not a text makes the whole text stand for itself, as in ["a",
            // 1]. An empty array is different: it returns an empty list, so "[]" adds nothing to
            // the result.
            if (!element.is_string()) return std::nullopt;
            elements.push_back(element.get<std::string>());
        }
        return elements;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace

std::int64_t schemaVersion(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return conn->userVersion();
}

std::map<std::string, std::map<std::string, std::int64_t>> stageCounts(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    std::map<std::string, std::map<std::string, std::int64_t>> counts;
    for (const auto& [stage, column] : stageColumns) {
        // GROUP BY 1 groups by the first result column, the state, so each row is one state and
        // its number of clips.
        Statement statement = conn->prepare(std::string("SELECT ") + column + ", COUNT(*) FROM clip GROUP BY 1");
        statement.bind({});
        while (statement.step()) counts[stage][statement.text(0)] = statement.int64(1);
    }
    return counts;
}

// Takes in records made exactly at the given time. The CASE has no ELSE, so the detail is NULL for
// every action but index_clip, and the text of a search does not leave through here.
std::vector<TimingRecord> diagnosticTimings(StudioStore& store, Date since) {
    StudioStore::Guard conn = store.connection();
    return conn->rows(
        "SELECT action, ms, CASE WHEN action = 'index_clip' THEN detail END FROM timing WHERE at >= ? ORDER BY id",
        {since}, [](const Statement& row) {
            return TimingRecord{row.text(0), row.real(1), row.optionalText(2)};
        });
}

std::vector<RecentTiming> recentIndexRuns(StudioStore& store, std::int64_t count) {
    return recentTimings(store, "index_clip", count);
}

// A project with three packs of its own counts once in projectsWithOwnPacks, because the query
// counts distinct project ids; packs without a project are left out.
DiagnosticSettingCounts diagnosticSettingCounts(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    DiagnosticSettingCounts counts;
    counts.projectsWithOwnPacks =
        scalarCount(store, "SELECT COUNT(DISTINCT project_id) FROM label_pack WHERE project_id IS NOT NULL");
    counts.ownLabels = scalarCount(store, "SELECT COUNT(*) FROM label");
    counts.rules = scalarCount(store, "SELECT COUNT(*) FROM rule");
    counts.people = scalarCount(store, "SELECT COUNT(*) FROM person");
    counts.projectsWithOwnLanguage =
        scalarCount(store, "SELECT COUNT(*) FROM project WHERE speech_language IS NOT NULL");
    return counts;
}

// The limit applies only to past searches; the other texts are read in full. The list may hold
// duplicates: a file name without an extension, for one, is added twice.
std::vector<std::string> redactionStrings(StudioStore& store, std::int64_t limit) {
    StudioStore::Guard conn = store.connection();
    std::vector<std::string> texts;
    {
        // Only names, never whole paths: the report may show the rest.
        Statement statement = conn->prepare("SELECT path, filename FROM clip");
        statement.bind({});
        while (statement.step()) {
            const std::string filename = statement.text(1);
            texts.push_back(filename);
            texts.push_back(withoutExtension(filename));
            for (std::string& folder : lastFolders(statement.text(0))) texts.push_back(std::move(folder));
        }
    }
    for (const char* sql :
         {"SELECT name FROM project", "SELECT name FROM stack", "SELECT DISTINCT tag FROM clip_tag",
          "SELECT tags FROM project", "SELECT text FROM annotation", "SELECT name FROM person",
          "SELECT name FROM saved_search", "SELECT query FROM saved_search", "SELECT name FROM moment",
          "SELECT query FROM moment", "SELECT value FROM label", "SELECT prompt FROM label", "SELECT value FROM rule",
          "SELECT camera_label FROM clip WHERE camera_label IS NOT NULL"})
        appendColumnTexts(*conn, sql, {}, texts);
    // The limit cuts before DISTINCT applies: with a limit of 3 and the newest searches a, a and
    // b, the result is a and b, and older searches are not drawn in to fill the gap.
    appendColumnTexts(*conn,
                      "SELECT DISTINCT detail FROM (SELECT detail FROM timing WHERE action = 'search' ORDER BY id DESC "
                      "LIMIT ?)",
                      {limit}, texts);

    // Project tags arrive as one JSON text, which would match nothing in a report, so
    // ["sea","night"] becomes sea and night. The test runs over every collected text, whichever
    // table it came from.
    std::vector<std::string> expanded;
    expanded.reserve(texts.size());
    for (std::string& text : texts) {
        if (auto elements = textArray(text)) {
            for (std::string& element : *elements) expanded.push_back(std::move(element));
        } else {
            expanded.push_back(std::move(text));
        }
    }
    return expanded;
}

} // namespace tarnix
