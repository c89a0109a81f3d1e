/*
 * Reports who is indexing what, resets audio work, keeps tuning values per volume and file sizes
 * per clip, and dumps the tables as text. A claim on a clip consists of its indexer and heartbeat
 * columns, and it counts as live while the heartbeat is no older than liveBound(now). The dump
 * goes from table to row to cell, with each cell written so that its storage class shows.
 */
#include "store/upkeep.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <unordered_map>

#include "store/internal/rows.h"
#include "store/live_bound.h"

namespace tarnix {

namespace {

// The shortest text that reads back as the same double, always with a
// decimal point or an exponent so that it cannot be taken for an integer.
std::string realText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // A value of 3.0 is printed as "3" and becomes "3.0", while 2.5 and 1e+21 stay as they are.
    // The letter n catches "inf" and "nan", which must not get a suffix.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

// Goes by the storage class of the value itself, so integer 1, real 1.0 and text 1 give 1, 1.0 and
// '1' and never compare as equal.
std::string cellText(const Statement& row, int column) {
    switch (row.storageClass(column)) {
    case Statement::StorageClass::integer:
        return std::to_string(row.int64(column));
    case Statement::StorageClass::real:
        return realText(row.real(column));
    case Statement::StorageClass::text: {
        std::string quoted(1, '\'');
        quoted += row.text(column);
        quoted += '\'';
        return quoted;
    }
    case Statement::StorageClass::blob: {
        const Bytes bytes = row.bytes(column);
        const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Length and hash stand in for the content, which keeps large blobs short in the dump.
        // std::hash promises equal results only within one run of a program.
        return "blob:" + std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string_view>{}(view));
    }
    case Statement::StorageClass::null:
        return "null";
    }
    // Each listed class has returned by now, so only a value outside the enumeration gets here.
    return "null";
}

// A row holding 7, the text a and a null becomes 7|'a'|null.
std::string rowText(const Statement& row) {
    std::string text;
    for (int column = 0; column < row.columnCount(); ++column) {
        if (column > 0) text += '|';
        text += cellText(row, column);
    }
    return text;
}

} // namespace

// Reads the clips first, then their claim columns in a second query, and joins the two by clip id.
// The result follows the clips, sorted by id.
std::vector<IndexingRow> indexingRows(StudioStore& store, std::optional<ProjectID> project) {
    StudioStore::Guard conn = store.connection();
    // Both queries use this filter and the same values, so they cover the same project, or all
    // clips when none is given.
    const std::string filter = project ? " WHERE project_id = ?" : "";
    const std::vector<Value> values = project ? std::vector<Value>{*project} : std::vector<Value>{};
    const std::vector<Clip> clips = selectClips(store, filter + " ORDER BY id", values);

    struct Claim {
        IndexState speakerState = IndexState::pending;
        std::optional<std::string> holder;
        std::optional<Date> heartbeat;
    };
    std::unordered_map<std::int64_t, Claim> claims;
    Statement statement = conn->prepare("SELECT id, speaker_state, indexer, heartbeat FROM clip" + filter);
    statement.bind(values);
    while (statement.step()) {
        Claim claim;
        // Text that names no known state is reported as pending.
        claim.speakerState = indexStateFromText(statement.text(1)).value_or(IndexState::pending);
        claim.holder = statement.optionalText(2);
        // A heartbeat without a holder is only the trace of a released claim.
        if (claim.holder && !statement.isNull(3)) claim.heartbeat = Date{statement.real(3)};
        claims[statement.int64(0)] = std::move(claim);
    }

    std::vector<IndexingRow> rows;
    rows.reserve(clips.size());
    for (const Clip& clip : clips) {
        // A clip that the second query did not return gets an empty claim. The count test comes
        // first because operator[] would insert an entry.
        const Claim claim = claims.count(clip.id.raw) != 0 ? claims[clip.id.raw] : Claim{};
        rows.push_back(IndexingRow{clip, claim.speakerState, claim.holder, claim.heartbeat});
    }
    return rows;
}

// Counts clips with work left that someone other than identity holds with a live claim. Audio and
// face work count only once the clip is indexed, and face work only while faces are enabled for
// the studio. A clip with several kinds of work left counts once. A claim with a null heartbeat is
// not counted, since the comparison is then not true.
std::int64_t clipsHeldByOthers(StudioStore& store, const std::string& identity, Date now) {
    StudioStore::Guard conn = store.connection();
    return conn
        ->value<std::int64_t>("SELECT COUNT(*) FROM clip\n"
                              " WHERE (index_state IN ('pending', 'indexing')\n"
                              "        OR (audio_state IN ('pending', 'indexing') AND index_state = 'indexed')\n"
                              "        OR (face_state IN ('pending', 'indexing') AND index_state = 'indexed'\n"
                              "            AND (SELECT faces_enabled FROM studio WHERE id = 1) = 1))\n"
                              "   AND indexer IS NOT NULL AND indexer <> ? AND heartbeat >= ?",
                              {identity, liveBound(now)})
        .value_or(0);
}

// Tests the claim and changes the state in one statement, so no claim can come in between. Returns
// false for an unknown id or while a live claim is held, whoever holds it.
bool resetAudioForReindex(StudioStore& store, ClipID id, Date now) {
    StudioStore::Guard conn = store.connection();
    return conn->run("UPDATE clip SET audio_state = 'pending'\n WHERE id = ? AND (indexer IS NULL OR heartbeat < ?)",
                     {id, liveBound(now)}) == 1;
}

std::optional<VolumeTuning> volumeTuning(StudioStore& store, const std::string& key) {
    StudioStore::Guard conn = store.connection();
    return conn->row("SELECT lanes, rate FROM volume_tuning WHERE volume = ?", {key}, [](const Statement& row) {
        return VolumeTuning{row.int64(0), row.real(1)};
    });
}

void setVolumeTuning(StudioStore& store, const std::string& key, std::int64_t lanes, double rate) {
    StudioStore::Guard conn = store.connection();
    // Keeps one row per volume: the first call inserts it, and later calls overwrite lanes, rate
    // and time. This relies on volume being unique in the table.
    conn->run("INSERT INTO volume_tuning (volume, lanes, rate, updated_at) VALUES (?, ?, ?, ?)\n"
              "ON CONFLICT (volume) DO UPDATE SET lanes = excluded.lanes, rate = excluded.rate, "
              "updated_at = excluded.updated_at",
              {key, lanes, rate, Date::now()});
}

// A null size marks a clip whose size is not recorded. setBytes fills it in, which takes the clip
// off this list, even when the size is 0.
std::vector<Clip> clipsWithoutBytes(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    return selectClips(store, " WHERE bytes IS NULL ORDER BY id", {});
}

void setBytes(StudioStore& store, ClipID id, std::int64_t bytes) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET bytes = ? WHERE id = ?", {bytes, id});
}

std::map<std::string, std::vector<std::string>> contents(StudioStore& store, const std::set<std::string>& skip) {
    StudioStore::Guard conn = store.connection();
    const std::vector<std::string> tables =
        conn->rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name", {},
                   firstColumnText);
    // Used to leave out helper tables by prefix: with a virtual table transcript_fts, a table
    // transcript_fts_data is skipped while transcript_fts itself stays. An ordinary table named
    // with such a prefix would be skipped too.
    const std::vector<std::string> virtualTables = conn->rows(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE 'CREATE VIRTUAL%'", {}, firstColumnText);
    std::map<std::string, std::vector<std::string>> dump;
    for (const std::string& table : tables) {
        if (skip.count(table) != 0) continue;
        // The full-text engine keeps its own tables beside each virtual one.
        const bool shadow = std::any_of(virtualTables.begin(), virtualTables.end(),
                                        [&](const std::string& name) { return table.starts_with(name + "_"); });
        if (shadow) continue;
        // Table names come from the schema itself, quoted so that a name
        // such as "range" reads as a name.
        std::vector<std::string> rows = conn->rows("SELECT * FROM " + quotedName(table), {}, rowText);
        // The SELECT sets no order, so sorting makes two dumps of the same rows equal.
        std::sort(rows.begin(), rows.end());
        // An empty table still gets an entry, so it differs from one that is missing or skipped.
        dump[table] = std::move(rows);
    }
    return dump;
}

} // namespace tarnix
