/*
 * Answers questions about the timing table and counts what the studio holds. The timing queries
 * differ in their order: recentTimings gives newest first, while the others give oldest first. A
 * caller can follow new rows by keeping lastTimingID and passing it to timingsAfter. The plain
 * counts all go through scalarCount, which turns a missing value into 0.
 */
#include "store/usage.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "store/json_list.h"

namespace tarnix {

// The highest ids come first, so recency here means order of insertion and not the time in the at
// column.
std::vector<RecentTiming> recentTimings(StudioStore& store, std::string_view action, std::int64_t limit) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT ms, detail FROM timing WHERE action = ? ORDER BY id DESC LIMIT ?", {action, limit},
                      [](const Statement& row) {
                          return RecentTiming{row.real(0), row.optionalText(1)};
                      });
}

// Marks a search as a repeat when the search just before it had the same text and was at most
// searchRepeatWindow earlier. Searches form a partition of their own, so other actions in between
// don't break a run. Rows before since are filtered out first, so the first search in the range is
// never a repeat. The detail is returned for index_clip only, which keeps search text out of the
// result.
std::vector<UsageEvent> usageEvents(StudioStore& store, const std::vector<std::string>& actions,
                                    std::optional<Date> since) {
    StudioStore::Guard conn = store.connection();
    if (actions.empty()) return {};
    // Blank searches are dropped before the window looks at its neighbours,
    // so they neither count nor break a run of repeats.
    return conn->rows(
        "SELECT action, at, ms, CASE WHEN action = 'index_clip' THEN detail END,\n"
        "       action = 'search' AND detail = LAG(detail) OVER searches AND at - LAG(at) OVER searches <= ?\n"
        "FROM timing\n"
        "WHERE action IN (" +
            jsonTextValues +
            ") AND at >= ?\n"
            "  AND NOT (action = 'search' AND TRIM(COALESCE(detail, '')) = '')\n"
            "WINDOW searches AS (PARTITION BY action = 'search' ORDER BY at)\n"
            "ORDER BY at",
        {searchRepeatWindow, jsonTextList(actions), since.value_or(Date{0})}, [](const Statement& row) {
            UsageEvent event;
            event.action = row.text(0);
            event.at = Date{row.real(1)};
            event.ms = row.real(2);
            event.detail = row.optionalText(3);
            // The first search has nothing before it, so LAG makes this column NULL instead of 0
            // or 1.
            event.isRepeat = row.int64(4) != 0;
            return event;
        });
}

// Takes the latest actions strictly before moment and returns them oldest first. With times 1 to
// 5, moment 5 and limit 2, the query gives 4, 3 and the result is 3, 4.
std::vector<TimedAction> recentActions(StudioStore& store, Date moment, std::int64_t limit) {
    StudioStore::Guard conn = store.connection();
    std::vector<TimedAction> actions =
        conn->rows("SELECT action, ms, at FROM timing WHERE at < ? ORDER BY at DESC LIMIT ?", {moment, limit},
                   [](const Statement& row) {
                       return TimedAction{row.text(0), row.real(1), Date{row.real(2)}};
                   });
    // The query has to sort downwards for LIMIT to keep the latest rows, so the order is turned
    // round here.
    std::reverse(actions.begin(), actions.end());
    return actions;
}

// Gives 0 for an empty table.
std::int64_t lastTimingID(StudioStore& store) { return scalarCount(store, "SELECT COALESCE(MAX(id), 0) FROM timing"); }

// The bound is exclusive, so passing the last id already seen does not return that row again. An
// empty action list matches nothing.
std::vector<std::pair<std::int64_t, TimedAction>> timingsAfter(StudioStore& store, std::int64_t after,
                                                               const std::vector<std::string>& actions) {
    StudioStore::Guard conn = store.connection();
    return conn->rows("SELECT id, action, ms, at FROM timing\n"
                      "WHERE id > ? AND action IN (" +
                          jsonTextValues +
                          ")\n"
                          "ORDER BY id",
                      {after, jsonTextList(actions)}, [](const Statement& row) {
                          return std::pair{row.int64(0), TimedAction{row.text(1), row.real(2), Date{row.real(3)}}};
                      });
}

Footage footage(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    Footage totals;
    double seconds = 0, videoSeconds = 0, audioSeconds = 0;
    {
        // TOTAL gives 0.0 where SUM would give NULL, as when no clip of a kind has a size.
        // COUNT(bytes) skips nulls, so bytesClips tells how many clips the byte total covers.
        Statement statement =
            conn->prepare("SELECT kind, COUNT(*), TOTAL(duration), TOTAL(bytes), COUNT(bytes) FROM clip GROUP BY kind");
        statement.bind({});
        while (statement.step()) {
            const std::string kind = statement.text(0);
            const std::int64_t clips = statement.int64(1);
            const double duration = statement.real(2);
            totals.clips += clips;
            totals.bytes += static_cast<std::int64_t>(statement.real(3));
            totals.bytesClips += statement.int64(4);
            seconds += duration;
            if (kind == "audio") {
                totals.audioClips += clips;
                audioSeconds += duration;
            } else if (kind == "photo") {
                // A photo's duration, if it has one, goes into the overall seconds only.
                totals.photoClips += clips;
            } else {
                // Any kind other than audio or photo counts as video.
                totals.videoClips += clips;
                videoSeconds += duration;
            }
        }
    }
    // Rounded after adding up, so that small fractions are not lost clip by clip. The parts may
    // therefore miss the total: 1.4 s of video and 1.4 s of audio give 1 and 1, but 3 overall.
    totals.seconds = std::round(seconds);
    totals.videoSeconds = std::round(videoSeconds);
    totals.audioSeconds = std::round(audioSeconds);
    totals.projects = rowCount(store, "project");
    totals.stacks = rowCount(store, "stack");
    totals.selects = rowCount(store, "range");
    return totals;
}

// A table name can't be bound as a value, so it is quoted into the SQL text.
std::int64_t rowCount(StudioStore& store, std::string_view table) {
    return scalarCount(store, "SELECT COUNT(*) FROM " + quotedName(table));
}

// Runs the SQL with no bound values, so any variable part must already be in the text.
std::int64_t scalarCount(StudioStore& store, const std::string& sql) {
    StudioStore::Guard conn = store.connection();
    return conn->value<std::int64_t>(sql).value_or(0);
}

} // namespace tarnix
