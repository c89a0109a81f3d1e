/*
 * Lets several indexer processes share one clip table: a clip is taken by writing a token, pid and
 * heartbeat into its row, and counts as free once it is released or its heartbeat falls behind
 * liveBound(now). The order is claim, refresh while working, release; clearDeadClaims frees what
 * ended processes left behind. The stage functions work on the same rows: some refuse a clip with
 * a live holder, while the plain setters write regardless. The claims and states live in the
 * database, so nothing is remembered here between calls.
 */
#include "store/claims.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <set>

#include "store/clips.h"
#include "store/internal/rows.h"
#include "store/json_list.h"
#include "store/live_bound.h"

namespace tarnix {

// The pid must name one process: kill() takes 0 and negative numbers as
// process groups, which would answer for processes that are not the holder.
bool processIsGone(std::int64_t pid) {
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and only checks that the pid exists. Another failure, such as
    // EPERM for another user's process, means something is still there, so only ESRCH counts as
    // gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool claimClip(StudioStore& store, ClipID id, const IndexerID& holder, Date now) {
    StudioStore::Guard conn = store.connection();
    // Test and take are one UPDATE, so two processes racing for a clip cannot both see it free and
    // both write. The binds follow the text: three for SET, the id, then the token and the bound
    // for the claimable condition. One changed row means the claim was won; zero means the clip is
    // missing or the condition failed.
    return conn->run(std::string("UPDATE clip SET indexer = ?, indexer_pid = ?, heartbeat = ?\n WHERE id = ?") +
                         claimable,
                     {holder.token, holder.pid, now, id, holder.token, liveBound(now)}) == 1;
}

bool heldInThisProcess(StudioStore& store, ClipID id, const IndexerID& holder, Date now) {
    StudioStore::Guard conn = store.connection();
    return conn
        ->row("SELECT indexer, indexer_pid, heartbeat FROM clip WHERE id = ?", {id},
              [&](const Statement& row) {
                  // True only for a claim under another token but the same pid whose heartbeat is
                  // no older than the bound, that is another live holder inside this process. The
                  // caller's own claim, a free clip and a missing row all answer false.
                  return !row.isNull(0) && row.text(0) != holder.token && !row.isNull(1) &&
                         row.int64(1) == holder.pid && liveBound(now).secondsSince1970 <= row.real(2);
              })
        .value_or(false);
}

void releaseClip(StudioStore& store, ClipID id, const IndexerID& holder) {
    StudioStore::Guard conn = store.connection();
    // The token must still match, so a release that comes after another holder took the clip over
    // changes nothing. The heartbeat stays behind, but a NULL indexer alone marks the clip free.
    conn->run("UPDATE clip SET indexer = NULL, indexer_pid = NULL WHERE id = ? AND indexer = ?", {id, holder.token});
}

void refreshClaims(StudioStore& store, const IndexerID& holder, Date now) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET heartbeat = ? WHERE indexer = ?", {now, holder.token});
}

void releaseClaims(StudioStore& store, const IndexerID& holder) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET indexer = NULL, indexer_pid = NULL WHERE indexer = ?", {holder.token});
}

std::vector<InterruptedClip> clearDeadClaims(StudioStore& store, const IndexerID& holder) {
    StudioStore::Guard conn = store.connection();
    const auto holders = conn->rows(
        "SELECT DISTINCT indexer, indexer_pid FROM clip WHERE indexer IS NOT NULL", {}, [](const Statement& row) {
            return std::pair<std::string, std::int64_t>(row.text(0), static_cast<std::int32_t>(row.int64(1)));
        });
    std::vector<InterruptedClip> interrupted;
    // Claims left alone here still age out after a minute without a beat.
    for (const auto& [token, pid] : holders) {
        // A pid that the system has since given to another process looks alive here, so the claims
        // of its former owner are not freed by this sweep.
        if (token == holder.token || !processIsGone(pid)) continue;
        // RETURNING reports the row after the update, which changes only the two claim columns, so
        // the states, attempts and last heartbeat still read as the ended process left them. When
        // another sweep got there first, no row matches and freed is empty.
        const std::vector<InterruptedClip> freed =
            conn->rows("UPDATE clip SET indexer = NULL, indexer_pid = NULL WHERE indexer = ?\n"
                       " RETURNING id, index_state, audio_state, face_state, failed_attempts, heartbeat",
                       {token}, [pid = pid](const Statement& row) {
                           InterruptedClip clip;
                           clip.clip = ClipID(row.int64(0));
                           clip.attempts = row.int64(4);
                           clip.pid = static_cast<std::int32_t>(pid);
                           clip.beat = Date{row.real(5)};
                           // Columns 1 to 3 are the index, audio and face states, in the order of
                           // allFailedStages. With 'indexed', 'indexing', 'indexing' the clip gets
                           // entries 1 and 2.
                           for (int column = 0; column < 3; ++column)
                               if (row.text(1 + column) == "indexing") clip.stages.push_back(allFailedStages[column]);
                           return clip;
                       });
        for (const InterruptedClip& clip : freed)
            if (!clip.stages.empty()) interrupted.push_back(clip);
    }
    // RETURNING gives its rows in no promised order.
    std::sort(interrupted.begin(), interrupted.end(),
              [](const InterruptedClip& a, const InterruptedClip& b) { return a.clip.raw < b.clip.raw; });
    return interrupted;
}

std::vector<Clip> clipsWithState(StudioStore& store, IndexState state, const IndexerID& holder, Date now) {
    StudioStore::Guard conn = store.connection();
    return selectClips(store, std::string(" WHERE index_state = ?") + claimable + " ORDER BY id",
                       {toText(state), holder.token, liveBound(now)});
}

std::vector<Clip> clipsWithAudioState(StudioStore& store, IndexState state, const IndexerID& holder, Date now) {
    StudioStore::Guard conn = store.connection();
    return selectClips(store,
                       std::string(" WHERE audio_state = ? AND index_state = 'indexed'") + claimable + " ORDER BY id",
                       {toText(state), holder.token, liveBound(now)});
}

UnfinishedWork unfinishedAndUnclaimed(StudioStore& store, const std::optional<std::vector<ClipID>>& clips, Date now) {
    StudioStore::Guard conn = store.connection();
    UnfinishedWork work;
    if (clips && clips->empty()) return work;
    std::vector<Value> values;
    std::string filter;
    if (clips) {
        filter = "id IN (SELECT value FROM json_each(?)) AND ";
        values.push_back(jsonList(*clips));
    }
    // The bound belongs to the last placeholder, so it is added after the optional id list, whose
    // placeholder stands earlier in the text.
    values.emplace_back(liveBound(now));
    // A NULL heartbeat does not satisfy heartbeat < ?, so a claimed row without one is passed over
    // as held.
    Statement statement = conn->prepare(
        "SELECT id, index_state, audio_state, face_state, speaker_state, kind FROM clip\n WHERE " + filter +
        "(index_state IN ('pending', 'indexing') OR (index_state = 'indexed' AND (audio_state IN ('pending', "
        "'indexing') OR face_state IN ('pending', 'indexing') OR speaker_state IN ('pending', 'indexing'))))\n"
        "   AND (indexer IS NULL OR heartbeat < ?)");
    statement.bind(values);
    const auto left = [](const std::string& state) { return state == "pending" || state == "indexing"; };
    while (statement.step()) {
        const ClipID id(statement.int64(0));
        // For a video with everything pending, only visual gets the clip. With pictures 'indexed'
        // and sound, faces and voices pending it lands in audio and faces, and joins speakers only
        // once audio_state is 'indexed'.
        if (left(statement.text(1))) {
            work.visual.push_back(id);
            continue;
        }
        // Photos have no sound to hear, nor voices.
        const bool photo = statement.text(5) == "photo";
        const std::string audio = statement.text(2);
        if (left(audio) && !photo) work.audio.push_back(id);
        if (left(statement.text(3))) work.faces.push_back(id);
        // Voices are told apart in the sound the audio stage decoded.
        if (left(statement.text(4)) && audio == "indexed" && !photo) work.speakers.push_back(id);
    }
    return work;
}

std::optional<IndexState> markPicturesUnderWay(StudioStore& store, ClipID id) {
    StudioStore::Guard conn = store.connection();
    const std::optional<std::string> was =
        conn->row("SELECT index_state FROM clip WHERE id = ?", {id}, [](const Statement& row) { return row.text(0); });
    if (!was) return std::nullopt;
    conn->run("UPDATE clip SET index_state = 'indexing' WHERE id = ?", {id});
    return indexStateFromText(*was).value_or(IndexState::pending);
}

void putBackPicturesState(StudioStore& store, ClipID id, IndexState state) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET index_state = ? WHERE id = ? AND index_state = 'indexing'", {toText(state), id});
}

bool resetForReindex(StudioStore& store, ClipID id, Date now, ReadAgain why) {
    StudioStore::Guard conn = store.connection();
    const std::optional<std::string_view> reason = toText(why);
    // What was heard and seen of a replaced take stays with its shots until
    // shots cut from the new content replace them (writeReadShots): should
    // the user's work keep the old shots, it keeps all that was read with them.
    const bool keepsHeard = why == ReadAgain::replaced;
    // The holder test sits in the same UPDATE as the reset, so a clip claimed just before is
    // refused instead of being reset under its indexer. keepsHeard is bound twice, once for each
    // CASE. A missing row answers false just as a held one does.
    return conn->run("UPDATE clip SET index_state = 'pending', index_error = NULL, index_through = 0,\n"
                     "  audio_state = CASE WHEN ? THEN audio_state ELSE 'pending' END,\n"
                     "  face_state = CASE WHEN ? THEN face_state ELSE 'pending' END, read_again = ?\n"
                     " WHERE id = ? AND (indexer IS NULL OR heartbeat < ?)",
                     {keepsHeard, keepsHeard, reason ? std::optional<std::string>(*reason) : std::nullopt, id,
                      liveBound(now)}) == 1;
}

void resetHeardStages(StudioStore& store, ClipID id) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET audio_state = 'pending', face_state = 'pending' WHERE id = ?", {id});
}

ReadAgain readAgainOf(StudioStore& store, ClipID id) {
    StudioStore::Guard conn = store.connection();
    return readAgainFromText(conn->row("SELECT read_again FROM clip WHERE id = ?", {id},
                                       [](const Statement& row) { return row.optionalText(0); })
                                 .value_or(std::nullopt));
}

std::vector<FailedClip::Stage> resetFailed(StudioStore& store, ClipID id, bool resetAttempts, Date now) {
    StudioStore::Guard conn = store.connection();
    // An empty result covers three cases: no such clip, a live holder, or nothing failed. In each
    // of them nothing is written, so the attempts stay as they are even when resetAttempts is set.
    std::vector<FailedClip::Stage> stages =
        conn->row("SELECT index_state, audio_state, face_state FROM clip WHERE id = ? AND "
                  "(indexer IS NULL OR heartbeat < ?)",
                  {id, liveBound(now)},
                  [](const Statement& row) {
                      std::vector<FailedClip::Stage> failed;
                      for (int column = 0; column < 3; ++column)
                          if (row.text(column) == "failed") failed.push_back(allFailedStages[column]);
                      return failed;
                  })
            .value_or(std::vector<FailedClip::Stage>{});
    if (stages.empty()) return stages;
    // SQLite works out every right-hand side from the row as it was, so the error columns still
    // see 'failed' although the state changes in the same statement. A row of failed, indexed,
    // failed becomes pending, indexed, pending, with audio_error kept.
    conn->run("UPDATE clip SET\n"
              "  index_state = CASE WHEN index_state = 'failed' THEN 'pending' ELSE index_state END,\n"
              "  index_error = CASE WHEN index_state = 'failed' THEN NULL ELSE index_error END,\n"
              "  audio_state = CASE WHEN audio_state = 'failed' THEN 'pending' ELSE audio_state END,\n"
              "  audio_error = CASE WHEN audio_state = 'failed' THEN NULL ELSE audio_error END,\n"
              "  face_state = CASE WHEN face_state = 'failed' THEN 'pending' ELSE face_state END,\n"
              "  face_error = CASE WHEN face_state = 'failed' THEN NULL ELSE face_error END,\n"
              "  failed_attempts = CASE WHEN ? THEN 0 ELSE failed_attempts END\n"
              " WHERE id = ?",
              {resetAttempts, id});
    return stages;
}

void countFailure(StudioStore& store, ClipID id) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET failed_attempts = failed_attempts + 1 WHERE id = ?", {id});
}

void clearAttempts(StudioStore& store, ClipID id) {
    StudioStore::Guard conn = store.connection();
    // The stage that succeeded must have its new state written before this runs, or its own
    // 'indexing' would keep the attempts. Pending stages do not hold the reset back.
    conn->run("UPDATE clip SET failed_attempts = 0 WHERE id = ? AND index_state NOT IN ('indexing', 'failed')\n"
              "   AND audio_state NOT IN ('indexing', 'failed') AND face_state NOT IN ('indexing', 'failed')",
              {id});
}

void setAudioState(StudioStore& store, ClipID id, IndexState state, const std::optional<std::string>& error) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET audio_state = ?, audio_error = ? WHERE id = ?", {toText(state), error, id});
}

void setFaceState(StudioStore& store, ClipID id, IndexState state, const std::optional<std::string>& error) {
    StudioStore::Guard conn = store.connection();
    conn->run("UPDATE clip SET face_state = ?, face_error = ? WHERE id = ?", {toText(state), error, id});
}

void markUnderWay(StudioStore& store, ClipID id, FailedClip::Stage stage) {
    if (stage == FailedClip::Stage::visual) {
        markPicturesUnderWay(store, id);
        return;
    }
    const std::string column = stage == FailedClip::Stage::audio ? "audio" : "face";
    StudioStore::Guard conn = store.connection();
    // The CASE reads the state from before this update. If it was 'indexing' the note stays; if it
    // was anything else, the missing ELSE yields NULL and the note goes.
    conn->run("UPDATE clip SET " + column + "_state = 'indexing',\n  " + column + "_error = CASE WHEN " + column +
                  "_state = 'indexing' THEN " + column + "_error END WHERE id = ?",
              {id});
}

std::vector<UnderWayNote> underWayNotes(StudioStore& store, std::optional<ClipID> clip, bool notedOnly) {
    StudioStore::Guard conn = store.connection();
    // Builds one bracketed test per stage, joined by OR. The query wraps the whole in parentheses,
    // since AND binds tighter than OR and the id filter would otherwise apply to the first stage
    // only.
    std::string where;
    for (const std::string stage : {"index", "audio", "face"})
        where += (where.empty() ? "(" : " OR (") + stage + "_state = 'indexing'" +
                 (notedOnly ? " AND " + stage + "_error IS NOT NULL)" : ")");
    std::vector<Value> values;
    std::string filter;
    if (clip) {
        filter = "id = ? AND ";
        values.emplace_back(*clip);
    }
    std::vector<UnderWayNote> notes;
    Statement statement =
        conn->prepare("SELECT id, index_state, audio_state, face_state, index_error, audio_error, face_error, "
                      "index_through FROM clip\n WHERE " +
                      filter + "(" + where + ") ORDER BY id");
    statement.bind(values);
    while (statement.step())
        for (int column = 0; column < 3; ++column) {
            // The row was selected because at least one stage matched, so each stage is tested
            // again here. A clip with sound and faces under way gives two notes, both with a
            // through of 0, as index_through belongs to the pictures.
            if (statement.text(1 + column) != "indexing") continue;
            std::optional<std::string> error = statement.optionalText(4 + column);
            if (notedOnly && !error) continue;
            notes.push_back(UnderWayNote{ClipID(statement.int64(0)), allFailedStages[column], std::move(error),
                                         column == 0 ? statement.real(7) : 0});
        }
    return notes;
}

std::vector<FailedClip> failedClips(StudioStore& store, std::optional<ProjectID> project) {
    StudioStore::Guard conn = store.connection();
    const std::string sql =
        std::string("SELECT id, index_state, audio_state, face_state, index_error, audio_error, face_error, "
                    "failed_attempts FROM clip\n"
                    " WHERE (index_state = 'failed' OR audio_state = 'failed' OR face_state = 'failed')") +
        (project ? " AND project_id = ?" : "") + " ORDER BY id";
    // Only the id of the clip is filled in here; the full row is loaded below, after this query
    // has finished. A failed stage whose error is NULL is listed in stages but gets no entry in
    // errors.
    std::vector<FailedClip> found =
        conn->rows(sql, project ? std::vector<Value>{*project} : std::vector<Value>{}, [](const Statement& row) {
            FailedClip failed;
            failed.clip.id = ClipID(row.int64(0));
            for (int column = 0; column < 3; ++column) {
                if (row.text(1 + column) != "failed") continue;
                failed.stages.push_back(allFailedStages[column]);
                if (auto error = row.optionalText(4 + column)) failed.errors[allFailedStages[column]] = *error;
            }
            failed.attempts = row.int64(7);
            return failed;
        });
    std::vector<FailedClip> loaded;
    for (FailedClip& failed : found) {
        // A clip deleted since the first query is no longer failing.
        std::optional<Clip> row = clip(store, failed.clip.id);
        if (!row) continue;
        failed.clip = std::move(*row);
        loaded.push_back(std::move(failed));
    }
    return loaded;
}

std::optional<ClipID> clipID(StudioStore& store, ProjectID project, const std::string& path) {
    StudioStore::Guard conn = store.connection();
    const std::optional<std::int64_t> id =
        conn->value<std::int64_t>("SELECT id FROM clip WHERE project_id = ? AND path = ?", {project, path});
    if (!id) return std::nullopt;
    return ClipID(*id);
}

std::optional<ProjectID> projectHolding(StudioStore& store, const std::vector<std::string>& paths) {
    StudioStore::Guard conn = store.connection();
    std::map<std::int64_t, std::int64_t> counts;
    if (paths.empty()) return std::nullopt;
    Statement statement = conn->prepare("SELECT project_id, COUNT(*) FROM clip WHERE path IN (" + jsonTextValues +
                                        ") GROUP BY project_id");
    statement.bind({jsonTextList(paths)});
    while (statement.step()) counts[statement.int64(0)] = statement.int64(1);
    // The map is ordered by id, so the first of equal counts is the smallest.
    std::optional<ProjectID> best;
    std::int64_t bestCount = 0;
    for (const auto& [project, count] : counts) {
        // Strictly greater keeps the earlier project on a tie: counts of 2 for project 3, 2 for
        // project 5 and 1 for project 7 give project 3. With no match the map is empty and best
        // stays unset.
        if (count > bestCount) {
            best = ProjectID(project);
            bestCount = count;
        }
    }
    return best;
}

} // namespace tarnix
