/*
 * Brings a studio database from whatever schema version it holds up to the newest one, as a single
 * transaction that either lands whole or leaves the file as it was. The schema is an ordered list
 * of SQL scripts, and SQLite's user_version stores how many of them a database has been through,
 * so the list's length is the newest version. Migrating compares the two numbers, takes the write
 * lock, compares again, copies an existing database aside and then runs the scripts still due. The
 * copy has to come before the first script, since afterwards the old schema is gone. A copy that
 * fails is logged and does not stop the upgrade, while a script that fails undoes everything.
 */
#include "store/internal/studio_migrations.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <system_error>

#include "domain/base/log.h"
#include "domain/base/text.h"
#include "store/internal/database_copy.h"
#include "store/studio_open_error.h"

namespace tarnix {

// A script's place in the list is its version: the entry at index n takes a database from version
// n to n + 1. Databases store just that count, so a new script goes at the end, and one that has
// shipped must not be edited, moved or removed. A database at version 38 starts with the script
// marked 39 and would never see a change made to the one marked 10. SQLite also limits what ADD
// COLUMN accepts: a NOT NULL column needs a default that is not null, which existing rows then
// take, and with foreign keys on, a column with REFERENCES must default to NULL.
const std::vector<std::string>& studioMigrations() {
    // SQLite cannot alter a UNIQUE constraint in place, so script 17 builds new label tables,
    // copies the rows with their ids, drops the old tables and renames the new ones. Its unique
    // indexes use IFNULL(project_id, 0) because SQLite counts NULLs as distinct: without it, two
    // rows with no project and the same attribute and value would both be accepted. The full-text
    // tables declared with content= keep no text of their own, so their triggers must hand the old
    // text to the 'delete' command; a row changed without them leaves stale words in the index.
    static const std::vector<std::string> steps = {
        // 1
        R"(CREATE TABLE studio (id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL, created_at REAL NOT NULL);
CREATE TABLE project (id INTEGER PRIMARY KEY, name TEXT NOT NULL, tags TEXT NOT NULL DEFAULT '[]',
  is_global INTEGER NOT NULL DEFAULT 1, created_at REAL NOT NULL);
CREATE TABLE clip (id INTEGER PRIMARY KEY, project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  path TEXT NOT NULL, bookmark BLOB, filename TEXT NOT NULL, duration REAL NOT NULL DEFAULT 0,
  fps REAL NOT NULL DEFAULT 0, width INTEGER NOT NULL DEFAULT 0, height INTEGER NOT NULL DEFAULT 0,
  camera_model TEXT, recorded_at REAL, index_state TEXT NOT NULL DEFAULT 'pending', index_error TEXT,
  UNIQUE (project_id, path));
CREATE INDEX clip_project ON clip(project_id);
CREATE TABLE frame (id INTEGER PRIMARY KEY, clip_id INTEGER NOT NULL REFERENCES clip(id) ON DELETE CASCADE,
  time REAL NOT NULL, embedding BLOB NOT NULL);
CREATE INDEX frame_clip ON frame(clip_id, time);
CREATE TABLE shot (id INTEGER PRIMARY KEY, clip_id INTEGER NOT NULL REFERENCES clip(id) ON DELETE CASCADE,
  start REAL NOT NULL, end REAL NOT NULL, keyframe REAL NOT NULL, embedding BLOB NOT NULL);
CREATE INDEX shot_clip ON shot(clip_id, start);
CREATE TABLE stack (id INTEGER PRIMARY KEY, project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  name TEXT NOT NULL, position INTEGER NOT NULL);
CREATE TABLE range (id INTEGER PRIMARY KEY, stack_id INTEGER NOT NULL REFERENCES stack(id) ON DELETE CASCADE,
  shot_id INTEGER NOT NULL REFERENCES shot(id) ON DELETE CASCADE, in_s REAL NOT NULL, out_s REAL NOT NULL,
  position INTEGER NOT NULL);
CREATE INDEX range_stack ON range(stack_id, position);
CREATE TABLE annotation (id INTEGER PRIMARY KEY, shot_id INTEGER NOT NULL REFERENCES shot(id) ON DELETE CASCADE,
  start REAL NOT NULL, end REAL NOT NULL, text TEXT NOT NULL, created_at REAL NOT NULL);
CREATE VIRTUAL TABLE annotation_fts USING fts5(text, content='annotation', content_rowid='id');
CREATE TRIGGER annotation_ai AFTER INSERT ON annotation BEGIN INSERT INTO annotation_fts(rowid, text) VALUES (new.id, new.text); END;
CREATE TRIGGER annotation_ad AFTER DELETE ON annotation BEGIN INSERT INTO annotation_fts(annotation_fts, rowid, text) VALUES ('delete', old.id, old.text); END;
CREATE TRIGGER annotation_au AFTER UPDATE ON annotation BEGIN INSERT INTO annotation_fts(annotation_fts, rowid, text) VALUES ('delete', old.id, old.text); INSERT INTO annotation_fts(rowid, text) VALUES (new.id, new.text); END;
CREATE TABLE camera_alias (camera_model TEXT PRIMARY KEY, label TEXT NOT NULL);
CREATE TABLE timing (id INTEGER PRIMARY KEY, action TEXT NOT NULL, ms REAL NOT NULL, detail TEXT, at REAL NOT NULL);)",
        // 2
        "ALTER TABLE stack ADD COLUMN target_seconds REAL;",
        // 3
        R"(CREATE TABLE shot_attr (shot_id INTEGER NOT NULL REFERENCES shot(id) ON DELETE CASCADE, key TEXT NOT NULL,
  num REAL, text TEXT, PRIMARY KEY (shot_id, key));
CREATE VIRTUAL TABLE shot_text_fts USING fts5(text, content='', tokenize='unicode61');
CREATE TABLE transcript (id INTEGER PRIMARY KEY, clip_id INTEGER NOT NULL REFERENCES clip(id) ON DELETE CASCADE,
  start REAL NOT NULL, end REAL NOT NULL, text TEXT NOT NULL);
CREATE INDEX transcript_clip ON transcript(clip_id, start);
CREATE VIRTUAL TABLE transcript_fts USING fts5(text, content='transcript', content_rowid='id', tokenize='unicode61');
CREATE TRIGGER transcript_ai AFTER INSERT ON transcript BEGIN INSERT INTO transcript_fts(rowid, text) VALUES (new.id, new.text); END;
CREATE TRIGGER transcript_ad AFTER DELETE ON transcript BEGIN INSERT INTO transcript_fts(transcript_fts, rowid, text) VALUES ('delete', old.id, old.text); END;
CREATE TABLE sound_event (id INTEGER PRIMARY KEY, clip_id INTEGER NOT NULL REFERENCES clip(id) ON DELETE CASCADE,
  start REAL NOT NULL, end REAL NOT NULL, label TEXT NOT NULL, confidence REAL NOT NULL);
CREATE INDEX sound_clip ON sound_event(clip_id, start);
ALTER TABLE clip ADD COLUMN audio_state TEXT NOT NULL DEFAULT 'pending';)",
        // 4
        R"(ALTER TABLE project ADD COLUMN in_search INTEGER NOT NULL DEFAULT 1;
CREATE TABLE transcript_word (id INTEGER PRIMARY KEY,
  segment_id INTEGER NOT NULL REFERENCES transcript(id) ON DELETE CASCADE,
  clip_id INTEGER NOT NULL REFERENCES clip(id) ON DELETE CASCADE, start REAL NOT NULL, end REAL NOT NULL,
  text TEXT NOT NULL);
CREATE INDEX transcript_word_segment ON transcript_word(segment_id, start);
CREATE INDEX transcript_word_clip ON transcript_word(clip_id, start);)",
        // 5
        R"(ALTER TABLE frame ADD COLUMN crop INTEGER NOT NULL DEFAULT 1;
CREATE TABLE shot_rerank (shot_id INTEGER PRIMARY KEY REFERENCES shot(id) ON DELETE CASCADE, model TEXT NOT NULL,
  embedding BLOB NOT NULL);
CREATE TABLE transcript_vec (segment_id INTEGER PRIMARY KEY REFERENCES transcript(id) ON DELETE CASCADE,
  clip_id INTEGER NOT NULL REFERENCES clip(id) ON DELETE CASCADE, start REAL NOT NULL, end REAL NOT NULL,
  embedding BLOB NOT NULL);
CREATE INDEX transcript_vec_clip ON transcript_vec(clip_id, start);
CREATE TABLE feedback (id INTEGER PRIMARY KEY, query TEXT NOT NULL, query_vec BLOB NOT NULL,
  shot_id INTEGER NOT NULL REFERENCES shot(id) ON DELETE CASCADE, positive INTEGER NOT NULL, created REAL NOT NULL);
CREATE INDEX feedback_query ON feedback(query);
CREATE TABLE adapter (id INTEGER PRIMARY KEY CHECK (id = 1), dim INTEGER NOT NULL, matrix BLOB NOT NULL,
  samples INTEGER NOT NULL, trained REAL NOT NULL);)",
        // 6
        R"(DROP TABLE shot_rerank;
CREATE TABLE rerank_frame (id INTEGER PRIMARY KEY, clip_id INTEGER NOT NULL REFERENCES clip(id) ON DELETE CASCADE,
  time REAL NOT NULL, model TEXT NOT NULL, embedding BLOB NOT NULL);
CREATE INDEX rerank_frame_clip ON rerank_frame(clip_id, time);)",
        // 7
        R"(ALTER TABLE clip ADD COLUMN kind TEXT NOT NULL DEFAULT 'video';
CREATE INDEX clip_kind ON clip(kind);
ALTER TABLE clip ADD COLUMN has_audio INTEGER NOT NULL DEFAULT 1;)",
        // 8
        "ALTER TABLE clip ADD COLUMN index_through REAL NOT NULL DEFAULT 0;",
        // 9
        R"(ALTER TABLE clip ADD COLUMN indexer TEXT;
ALTER TABLE clip ADD COLUMN indexer_pid INTEGER;
ALTER TABLE clip ADD COLUMN heartbeat REAL NOT NULL DEFAULT 0;)",
        // 10: camera aliases become camera rules. The predicate JSON is built
        // by SQLite's JSON functions so that no camera text can break it.
        R"(CREATE TABLE rule (id INTEGER PRIMARY KEY, predicates TEXT NOT NULL, action TEXT NOT NULL, value TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1, position INTEGER NOT NULL DEFAULT 0, created_at REAL NOT NULL);
CREATE TABLE clip_tag (clip_id INTEGER NOT NULL REFERENCES clip(id) ON DELETE CASCADE, tag TEXT NOT NULL,
  rule_id INTEGER REFERENCES rule(id) ON DELETE CASCADE, PRIMARY KEY (clip_id, tag));
CREATE INDEX clip_tag_rule ON clip_tag(rule_id);
ALTER TABLE clip ADD COLUMN camera_label TEXT;
ALTER TABLE clip ADD COLUMN camera_rule INTEGER REFERENCES rule(id) ON DELETE SET NULL;
INSERT INTO rule (predicates, action, value, enabled, position, created_at)
  SELECT json_array(json_object('attribute', 'model', 'op', '',
                                'values', json_array(lower(replace(camera_model, '"', ''))))),
         'camera', label, 1, 0, strftime('%s', 'now')
  FROM camera_alias;
UPDATE clip SET camera_label = (SELECT label FROM camera_alias WHERE camera_alias.camera_model = clip.camera_model);
DROP TABLE camera_alias;)",
        // 11
        R"(CREATE TABLE label (id INTEGER PRIMARY KEY, attribute TEXT NOT NULL, value TEXT NOT NULL,
  prompt TEXT NOT NULL DEFAULT '', threshold REAL, enabled INTEGER NOT NULL DEFAULT 1, created_at REAL NOT NULL,
  UNIQUE (attribute, value));
CREATE TABLE label_pack (pack TEXT PRIMARY KEY);)",
        // 12
        R"(CREATE TABLE volume_tuning (volume TEXT PRIMARY KEY, lanes INTEGER NOT NULL, rate REAL NOT NULL,
  updated_at REAL NOT NULL);)",
        // 13
        R"(ALTER TABLE clip ADD COLUMN excluded INTEGER NOT NULL DEFAULT 0;
ALTER TABLE clip ADD COLUMN exclude_rule INTEGER REFERENCES rule(id) ON DELETE SET NULL;
ALTER TABLE clip ADD COLUMN weight REAL NOT NULL DEFAULT 0;
ALTER TABLE clip ADD COLUMN weight_rule INTEGER REFERENCES rule(id) ON DELETE SET NULL;
CREATE INDEX clip_excluded ON clip(excluded);
CREATE TABLE clip_label (clip_id INTEGER NOT NULL REFERENCES clip(id) ON DELETE CASCADE, attribute TEXT NOT NULL,
  value TEXT NOT NULL, rule_id INTEGER REFERENCES rule(id) ON DELETE CASCADE, PRIMARY KEY (clip_id, attribute, value));
CREATE INDEX clip_label_rule ON clip_label(rule_id);)",
        // 14
        R"(ALTER TABLE studio ADD COLUMN faces_enabled INTEGER NOT NULL DEFAULT 0;
ALTER TABLE clip ADD COLUMN face_state TEXT NOT NULL DEFAULT 'pending';
CREATE TABLE person (id INTEGER PRIMARY KEY, name TEXT NOT NULL, key TEXT NOT NULL UNIQUE, created_at REAL NOT NULL);
CREATE TABLE face (id INTEGER PRIMARY KEY, clip_id INTEGER NOT NULL REFERENCES clip(id) ON DELETE CASCADE,
  shot_id INTEGER REFERENCES shot(id) ON DELETE SET NULL, time REAL NOT NULL, x REAL NOT NULL, y REAL NOT NULL,
  w REAL NOT NULL, h REAL NOT NULL, quality REAL NOT NULL, model TEXT NOT NULL, embedding BLOB NOT NULL,
  person_id INTEGER REFERENCES person(id) ON DELETE SET NULL, assigned TEXT);
CREATE INDEX face_clip ON face(clip_id, time);
CREATE INDEX face_person ON face(person_id);)",
        // 15
        R"(ALTER TABLE studio ADD COLUMN asked_packs INTEGER NOT NULL DEFAULT 0;
UPDATE studio SET asked_packs = 1 WHERE EXISTS (SELECT 1 FROM label_pack);)",
        // 16
        R"(ALTER TABLE studio ADD COLUMN face_cut REAL;
ALTER TABLE studio ADD COLUMN face_cluster_cut REAL;)",
        // 17
        R"(CREATE TABLE label_new (id INTEGER PRIMARY KEY, project_id INTEGER REFERENCES project(id) ON DELETE CASCADE,
  attribute TEXT NOT NULL, value TEXT NOT NULL, prompt TEXT NOT NULL DEFAULT '', threshold REAL,
  enabled INTEGER NOT NULL DEFAULT 1, created_at REAL NOT NULL);
INSERT INTO label_new (id, project_id, attribute, value, prompt, threshold, enabled, created_at)
  SELECT id, NULL, attribute, value, prompt, threshold, enabled, created_at FROM label;
DROP TABLE label;
ALTER TABLE label_new RENAME TO label;
CREATE UNIQUE INDEX label_key ON label(IFNULL(project_id, 0), attribute, value);
CREATE TABLE label_pack_new (project_id INTEGER REFERENCES project(id) ON DELETE CASCADE, pack TEXT NOT NULL);
INSERT INTO label_pack_new (project_id, pack) SELECT NULL, pack FROM label_pack;
DROP TABLE label_pack;
ALTER TABLE label_pack_new RENAME TO label_pack;
CREATE UNIQUE INDEX label_pack_key ON label_pack(IFNULL(project_id, 0), pack);)",
        // 18
        R"(ALTER TABLE shot ADD COLUMN rejected INTEGER NOT NULL DEFAULT 0;
CREATE INDEX shot_rejected ON shot(rejected) WHERE rejected = 1;)",
        // 19
        R"(CREATE TABLE vector_model (family TEXT PRIMARY KEY, model TEXT NOT NULL, dimension INTEGER NOT NULL);
INSERT INTO vector_model (family, model, dimension)
  SELECT 'frame', CASE length(embedding) / 4 WHEN 768 THEN 'ViT-B-16-SigLIP-256' ELSE 'unrecorded' END,
         length(embedding) / 4 FROM frame LIMIT 1;
INSERT INTO vector_model (family, model, dimension)
  SELECT 'sentence', CASE length(embedding) / 4 WHEN 512 THEN 'NLEmbedding-sentence-en' ELSE 'unrecorded' END,
         length(embedding) / 4 FROM transcript_vec LIMIT 1;)",
        // 20
        "ALTER TABLE studio ADD COLUMN audio_input TEXT;",
        // 21
        R"(ALTER TABLE clip ADD COLUMN tc_start_frames INTEGER;
ALTER TABLE clip ADD COLUMN tc_rate_num INTEGER;
ALTER TABLE clip ADD COLUMN tc_rate_den INTEGER;
ALTER TABLE clip ADD COLUMN tc_drop INTEGER;
ALTER TABLE clip ADD COLUMN reel TEXT;)",
        // 22
        R"(CREATE TABLE saved_search (id INTEGER PRIMARY KEY, name TEXT NOT NULL, query TEXT NOT NULL,
  position INTEGER NOT NULL, created_at REAL NOT NULL);)",
        // 23
        R"(ALTER TABLE studio ADD COLUMN speech_language TEXT;
ALTER TABLE project ADD COLUMN speech_language TEXT;)",
        // 24
        R"(ALTER TABLE clip ADD COLUMN bytes INTEGER;
ALTER TABLE clip ADD COLUMN added_at REAL;
ALTER TABLE studio ADD COLUMN install_id TEXT;
ALTER TABLE studio ADD COLUMN share_usage INTEGER NOT NULL DEFAULT 1;
ALTER TABLE studio ADD COLUMN share_crashes INTEGER NOT NULL DEFAULT 1;
ALTER TABLE studio ADD COLUMN telemetry_shown INTEGER NOT NULL DEFAULT 0;
ALTER TABLE studio ADD COLUMN usage_sent_through TEXT;
ALTER TABLE studio ADD COLUMN install_reported INTEGER NOT NULL DEFAULT 0;
ALTER TABLE studio ADD COLUMN telemetry_pending TEXT;)",
        // 25
        R"(ALTER TABLE clip ADD COLUMN audio_error TEXT;
ALTER TABLE clip ADD COLUMN face_error TEXT;
ALTER TABLE clip ADD COLUMN failed_attempts INTEGER NOT NULL DEFAULT 0;
CREATE TABLE crash_pending (id INTEGER PRIMARY KEY, received_at REAL NOT NULL, body BLOB NOT NULL);)",
        // 26
        R"(CREATE TABLE moment (id INTEGER PRIMARY KEY, project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  pack_key TEXT, name TEXT NOT NULL, query TEXT NOT NULL, chapter TEXT, policy TEXT NOT NULL DEFAULT '{}',
  hidden INTEGER NOT NULL DEFAULT 0, position INTEGER NOT NULL DEFAULT 0, UNIQUE (project_id, pack_key));
CREATE INDEX moment_project ON moment(project_id, position);
ALTER TABLE range ADD COLUMN moment TEXT;
ALTER TABLE range ADD COLUMN why TEXT;
ALTER TABLE stack ADD COLUMN chapter TEXT;
ALTER TABLE studio ADD COLUMN stacks_on_index INTEGER;
ALTER TABLE clip ADD COLUMN sync_state TEXT NOT NULL DEFAULT 'pending';
CREATE TABLE clip_sync (clip_id INTEGER PRIMARY KEY REFERENCES clip(id) ON DELETE CASCADE,
  ref_clip_id INTEGER NOT NULL REFERENCES clip(id) ON DELETE CASCADE, offset REAL NOT NULL,
  rate REAL NOT NULL DEFAULT 1, confidence REAL NOT NULL DEFAULT 0,
  assigned TEXT NOT NULL DEFAULT 'auto' CHECK (assigned IN ('auto', 'user')));
CREATE INDEX clip_sync_ref ON clip_sync(ref_clip_id);
ALTER TABLE clip ADD COLUMN speaker_state TEXT NOT NULL DEFAULT 'pending';
CREATE TABLE speaker_turn (id INTEGER PRIMARY KEY, clip_id INTEGER NOT NULL REFERENCES clip(id) ON DELETE CASCADE,
  start REAL NOT NULL, end REAL NOT NULL, speaker INTEGER NOT NULL, model TEXT NOT NULL, embedding BLOB,
  person_id INTEGER REFERENCES person(id) ON DELETE SET NULL, assigned TEXT);
CREATE INDEX speaker_turn_clip ON speaker_turn(clip_id, start);)",
        // 27
        "ALTER TABLE clip_sync ADD COLUMN basis TEXT NOT NULL DEFAULT 'audio' CHECK (basis IN ('audio', 'timecode'));",
        // 28
        "ALTER TABLE studio ADD COLUMN prep_notice INTEGER;",
        // 29
        R"(CREATE TABLE select_outcome (id INTEGER PRIMARY KEY, range_id INTEGER NOT NULL,
  outcome TEXT NOT NULL CHECK (outcome IN ('made', 'kept', 'trimmed', 'swapped', 'moved', 'removed', 'claimed', 'replaced')),
  at REAL NOT NULL);
CREATE INDEX select_outcome_range ON select_outcome(range_id, id);)",
        // 30: nothing, but it counts.
        "",
        // 31
        R"(CREATE TABLE volume (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, name TEXT NOT NULL, mount TEXT NOT NULL,
  capacity INTEGER, is_local INTEGER NOT NULL DEFAULT 1, last_seen REAL NOT NULL);
ALTER TABLE clip ADD COLUMN volume_id INTEGER REFERENCES volume(id) ON DELETE SET NULL;
CREATE INDEX clip_volume ON clip(volume_id);
CREATE INDEX clip_bytes ON clip(bytes, filename);
ALTER TABLE project ADD COLUMN opened_at REAL;
ALTER TABLE studio ADD COLUMN focus TEXT;
ALTER TABLE studio ADD COLUMN current_project INTEGER;
CREATE TABLE project_folder (project_id INTEGER NOT NULL REFERENCES project(id) ON DELETE CASCADE,
  path TEXT NOT NULL, bookmark BLOB, following INTEGER NOT NULL DEFAULT 0, scanned_at REAL,
  PRIMARY KEY (project_id, path));
CREATE TABLE project_package (project_id INTEGER PRIMARY KEY REFERENCES project(id) ON DELETE CASCADE,
  path TEXT NOT NULL, role TEXT NOT NULL CHECK (role IN ('published', 'copied')), publisher TEXT NOT NULL,
  machine TEXT NOT NULL, published_at REAL NOT NULL, clips INTEGER NOT NULL DEFAULT 0);)",
        // 32
        "ALTER TABLE studio ADD COLUMN indexing_paused INTEGER NOT NULL DEFAULT 0;",
        // 33
        R"(CREATE TABLE frame_span (clip_id INTEGER NOT NULL REFERENCES clip(id) ON DELETE CASCADE, span INTEGER NOT NULL,
  times BLOB NOT NULL, crops BLOB NOT NULL, vectors BLOB NOT NULL, PRIMARY KEY (clip_id, span));)",
        // 34
        "ALTER TABLE studio ADD COLUMN faces_checked_model TEXT;",
        // 35
        R"(CREATE TABLE face_not (face_id INTEGER NOT NULL REFERENCES face(id) ON DELETE CASCADE,
  person_id INTEGER NOT NULL REFERENCES person(id) ON DELETE CASCADE, PRIMARY KEY (face_id, person_id));)",
        // 36
        "CREATE TABLE shot_seen (shot_id INTEGER PRIMARY KEY REFERENCES shot(id) ON DELETE CASCADE);",
        // 37: the file's modification time beside its size, as last looked at.
        "ALTER TABLE clip ADD COLUMN modified_at REAL;",
        // 38: the fingerprint of the file's content as its pictures were
        // read, and whether a look found the content changed since.
        R"(ALTER TABLE clip ADD COLUMN fingerprint TEXT;
ALTER TABLE clip ADD COLUMN file_changed INTEGER NOT NULL DEFAULT 0;)",
        // 39: a sound recorder's file looked at before a Broadcast WAV's time
        // reference was read holds no timecode; asked again, once, by the
        // timecode backfill, with nothing else of the clip touched.
        R"(UPDATE clip SET tc_start_frames = NULL, tc_rate_num = NULL, tc_rate_den = NULL, tc_drop = NULL
  WHERE tc_rate_num = 0 AND kind = 'audio' AND (lower(filename) LIKE '%.wav' OR lower(filename) LIKE '%.bwf');)",
        // 40: why a clip set back for another read is read again, which says
        // what its new shots do with the user's work on its old ones.
        "ALTER TABLE clip ADD COLUMN read_again TEXT;",
        // 41: the imports whose folders were still being written to, looked
        // at again until they stand still, across a quit: the folders given
        // (a JSON list of the hex of each path's bytes), the project the
        // files go to and the files their walks already found.
        R"(CREATE TABLE arrival (id INTEGER PRIMARY KEY, project_id INTEGER REFERENCES project(id) ON DELETE CASCADE,
  name TEXT, urls TEXT NOT NULL);
CREATE TABLE arrival_file (arrival_id INTEGER NOT NULL REFERENCES arrival(id) ON DELETE CASCADE, path TEXT NOT NULL,
  PRIMARY KEY (arrival_id, path));)",
        // 42: the reads of files under way in each process, which outlive
        // a process that ends in the middle of one, and the ends each file
        // and reader met so far: ends after a crash record, ends without
        // one, the pictures' progress at the last end, and whether it reads
        // alone.
        R"(CREATE TABLE read_note (id INTEGER PRIMARY KEY, path TEXT NOT NULL, reader TEXT NOT NULL, clip_id INTEGER,
  holder TEXT NOT NULL, pid INTEGER NOT NULL, started REAL NOT NULL);
CREATE INDEX read_note_holder ON read_note (holder);
CREATE TABLE read_end (path TEXT NOT NULL, reader TEXT NOT NULL, crashes INTEGER NOT NULL DEFAULT 0,
  quiet INTEGER NOT NULL DEFAULT 0, through REAL NOT NULL DEFAULT 0, alone INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (path, reader)) WITHOUT ROWID;)",
    };
    return steps;
}

// Leaves the database at the version equal to the number of migrations, or throws with its schema
// and data unchanged. The connection must not be inside a transaction already, as SQLite does not
// nest BEGIN. The raised busy timeout is in force just for this call, and each way out after it is
// set puts the usual one back. Without a backup location the scripts run with no copy made first.
void migrate(Connection& conn, const std::optional<std::filesystem::path>& backupLocation,
             const std::vector<std::string>& migrations) {
    // The version is counted from the list handed in, so adding a script raises it with no second
    // number to keep in step. A list of 42 scripts supports version 42.
    const auto supported = static_cast<std::int32_t>(migrations.size());
    // This first look is made without the write lock, so that opening a database that is already
    // current does not wait for other writers. It can be out of date by the time the lock is held
    // and decides nothing beyond leaving early.
    const std::int32_t found = conn.userVersion();
    // A database at version 43 met by a list of 42 has a schema this code does not know. Refusing
    // here, before the lock and the timeout are touched, leaves the file as it is.
    if (found > supported) throw StudioOpenError(found, supported);
    if (found == supported) return;

    // Another process may hold the write lock for a long upgrade of its own.
    conn.setBusyTimeout(std::chrono::minutes(5));
    // Taking the lock has a handler of its own because no transaction is open yet if it fails:
    // there is nothing to roll back, just the timeout to put back.
    try {
        // IMMEDIATE takes the write lock now instead of at the first write. With a plain BEGIN,
        // two processes could both read the old version and both set out to run the same scripts,
        // and the later one would fail partway.
        conn.exec("BEGIN IMMEDIATE");
    } catch (...) {
        conn.restoreBusyTimeout();
        throw;
    }
    // From here on a transaction is open, so each failure, the version check's included, must pass
    // through the handler below to end it and release the lock.
    try {
        // Read again under the write lock: another process may have migrated
        // while this one waited.
        const std::int32_t current = conn.userVersion();
        // The process that held the lock may have been a newer program that took the database past
        // this list, so the refusal made earlier has to be made again.
        if (current > supported) throw StudioOpenError(current, supported);
        // When another process has already finished the same upgrade there is nothing to run, and
        // control falls through to a COMMIT that just releases the lock.
        if (current < supported) {
            // Version 0 is a database that has been through no script, so there is nothing of the
            // user's to keep. The copy is made while the lock is held and before a script has run:
            // it holds the old schema, and no other process can write between the copy and the
            // first script.
            if (current > 0 && backupLocation) backupBeforeMigrating(*backupLocation, supported);
            // The stored count is also the index of the next script. With 42 scripts and a
            // database at 40, indexes 40 and 41 run, which are the entries marked 41 and 42; a new
            // database starts at index 0 and runs them all.
            for (std::int32_t step = current; step < supported; ++step) conn.exec(migrations[step]);
            conn.exec("PRAGMA user_version = " + std::to_string(supported));
        }
        conn.exec("COMMIT");
    } catch (...) {
        // SQLite ends the transaction by itself on some errors, a full disk for one, and ROLLBACK
        // then fails because none is active. Letting that second error out would hide the first.
        try {
            conn.exec("ROLLBACK");
        } catch (const SQLiteError&) {
            // The step's own error is the one to report.
        }
        // This comes after the rollback, so the longer wait still holds while the transaction is
        // being undone.
        conn.restoreBusyTimeout();
        // The inner handler is finished by now, so this rethrows the exception that stopped the
        // migration, with its type intact: a StudioOpenError still reaches the caller as one.
        throw;
    }
    conn.restoreBusyTimeout();
}

namespace {

// Keeps the two backups with the highest versions; names whose version is
// not a number are never touched.
void pruneBackups(const std::filesystem::path& folder, const std::string& prefix) {
    const std::string suffix = ".sqlite";
    // Each path is kept with its parsed version because the order must be numeric: compared as
    // text, version 9 would rank above version 10 and the wrong files would go.
    std::vector<std::pair<long long, std::filesystem::path>> backups;
    std::error_code error;
    // Both the opening and each advance report through the error code, as a folder that cannot be
    // listed should not throw into a migration. A plain ++ would throw. An error ends the walk,
    // and the backups found up to then are still pruned.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The length test demands at least one character between prefix and suffix, which also
        // keeps the subtraction below from wrapping around. The prefix carries the database's own
        // name, so backups of another database in the same folder are passed over.
        if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
            continue;
        // For studio.pre-v42.sqlite the prefix has 12 characters and the suffix 7 of the 21, which
        // leaves the two characters 42. The view points into name and is good for this turn of the
        // loop alone.
        const std::string_view digits(name.data() + prefix.size(), name.size() - prefix.size() - suffix.size());
        long long version = 0;
        const auto [stop, parsed] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
        // Parsing stops at the first character that is not a digit and still reports success, so
        // 42-copy would pass as 42 without the check that it reached the end. A number too large
        // for the type comes back as an error and is skipped too.
        if (parsed != std::errc() || stop != digits.data() + digits.size()) continue;
        backups.emplace_back(version, it->path());
    }
    // Highest version first, so that the ones to keep occupy the first two places.
    std::sort(backups.begin(), backups.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // With versions 42, 40, 38 and 9 found, 42 and 40 stay and 38 and 9 go. With two or fewer the
    // loop does not start; comparing against size() rather than subtracting from it keeps that
    // true for an empty list.
    for (std::size_t i = 2; i < backups.size(); ++i) removeQuietly(backups[i].second);
}

} // namespace

// The version is the one being migrated to, not the one the copy holds: a database at 38 going to
// 42 is copied to a name ending in pre-v42. Failure is logged and not passed on, so the caller
// cannot tell whether a copy exists.
void backupBeforeMigrating(const std::filesystem::path& location, std::int32_t version) {
    const std::filesystem::path folder = location.parent_path();
    // stem() drops the last extension alone, so studio.sqlite gives studio.pre-v. Pruning is
    // handed this same string to recognise the files, so the name built here and the pattern
    // looked for there must change together.
    const std::string prefix = location.stem().string() + ".pre-v";
    // The copy lies beside the database. A second attempt at the same upgrade aims at the same
    // name, so repeated failures do not pile up files under new names.
    const std::filesystem::path backup = folder / (prefix + std::to_string(version) + ".sqlite");
    try {
        copyDatabase(location, backup);
    } catch (const std::exception& error) {
        Logger("store").error(format("backup before migrating to v%d failed: %s", version, error.what()));
        // Returning here skips the pruning: when no new copy was made, the older ones are all that
        // is left to go back to.
        return;
    }
    // A location given as a bare file name has an empty parent path. Joining it with a name still
    // works for the copy, but listing an empty path fails, so the current directory is named
    // outright.
    pruneBackups(folder.empty() ? std::filesystem::path(".") : folder, prefix);
}

} // namespace tarnix
