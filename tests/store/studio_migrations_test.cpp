/*
 * Checks that an old studio database becomes a current one with its rows intact. SQL dumps frozen
 * at past versions are replayed into temporary files, then either opened through StudioStore,
 * which migrates and backs up on the way, or handed to migrate() with a shortened list of steps.
 * The result is compared with a fresh studio's schema or with the next dump, and a table of checks
 * reads the rows back through the store. A dump must be loaded before a StudioStore opens the
 * path, since opening a path without a file creates a new studio. Other tests cover backups, newer
 * files and a failing step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

#include <nlohmann/json.hpp>

#include "store/annotations.h"
#include "store/faces.h"
#include "store/frames.h"
#include "store/internal/rows.h"
#include "store/internal/studio_migrations.h"
#include "store/labels.h"
#include "store/rules.h"
#include "store/saved_searches.h"
#include "store/studio_open_error.h"
#include "store/sync.h"
#include "store/tags.h"
#include "store/transcripts.h"
#include "store/vector_models.h"
#include "studio_fixture.h"
#include "support/file_bytes.h"

namespace tarnix {
namespace {

using testing::firstText;
using testing::StudioFixture;
using testing::TempDir;

// The versions of the frozen dumps in fixtures/, oldest first.
constexpr int fixtureVersions[] = {1, 10, 16, 29, 35, 37};

// A step's position in the list is the version it leads to, so firstSteps(16) is the list that
// ends at version 16. The count must not exceed the number of steps, or the end iterator would run
// past the list.
std::vector<std::string> firstSteps(std::size_t count) {
    const auto& all = studioMigrations();
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)};
}

// One step leads to one version, so the length of the list is the user_version of an up to date
// file: 42 steps, version 42.
std::int32_t currentVersion() { return static_cast<std::int32_t>(studioMigrations().size()); }

using testing::fileBytes;

// A studio file as an older Tarnix left it at the given version.
void loadFixture(int version, const std::filesystem::path& path) {
    const std::string dump =
        fileBytes(std::filesystem::path(TARNIX_STORE_FIXTURES) / ("studio_v" + std::to_string(version) + ".sql"));
    // A fatal assertion needs a function that returns void, so the caller passes in a path and
    // opens the file itself afterwards.
    ASSERT_FALSE(dump.empty()) << "no fixture for version " << version;
    Connection conn(path.string());
    // The dump sets user_version along with the tables and rows; migrating relies on it to know
    // where to start.
    conn.exec(dump);
}

// Every entry of the schema with its SQL text, white space collapsed: the
// same schema reached by another route reads the same.
std::vector<std::string> schemaOf(Connection& conn) {
    return conn.rows("SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name", {},
                     [](const Statement& row) {
                         // Static, so the pattern is compiled once and not again for each row of
                         // the schema.
                         static const std::regex space("\\s+");
                         return row.text(0) + " " + row.text(1) + " on " + row.text(2) + ": " +
                                std::regex_replace(row.text(3), space, " ");
                     });
}

// The entries one schema has and the other lacks, marked "-" and "+":
// empty when they are the same, and readable when they are not.
std::vector<std::string> schemaChanges(std::vector<std::string> from, std::vector<std::string> to) {
    // set_difference needs both ranges in the same sorted order, and the query's order by type and
    // name is not the order of the whole strings. The lists are taken by value, so the caller's
    // stay as they were.
    std::sort(from.begin(), from.end());
    std::sort(to.begin(), to.end());
    std::vector<std::string> gone, added, changes;
    // An entry whose SQL differs is in neither intersection nor common part, so it shows up twice:
    // its old text under "-" and its new text under "+".
    std::set_difference(from.begin(), from.end(), to.begin(), to.end(), std::back_inserter(gone));
    std::set_difference(to.begin(), to.end(), from.begin(), from.end(), std::back_inserter(added));
    for (const std::string& entry : gone) changes.push_back("- " + entry);
    for (const std::string& entry : added) changes.push_back("+ " + entry);
    return changes;
}

// The fixture's store builds the schema before its second connection reads it. The strings are
// copies and outlive the temporary folder.
std::vector<std::string> freshSchema() {
    StudioFixture fresh;
    return schemaOf(*fresh.sql);
}

// A directory iterator gives entries in no set order; sorting lets the tests compare whole lists.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The vector the fixtures hold for frame or shot number n.
std::vector<float> fixtureVector(int n) {
    std::vector<float> values(StudioStore::vectorValues);
    // For n = 2 the values run 2, 2.25, 2.5 up to 3.5 and then start again at 2. Quarters are
    // exact in a float, so the checks can compare vectors with plain equality.
    for (std::size_t j = 0; j < values.size(); ++j)
        values[j] = static_cast<float>(j % 7) * 0.25f + static_cast<float>(n);
    return values;
}

TEST(StudioMigrations, NewStudioIsAtCurrentSchema) {
    StudioFixture studio;
    // Written as a number and not as currentVersion(), so that adding a migration step makes this
    // line fail until it is raised on purpose.
    EXPECT_EQ(studio.text("PRAGMA user_version"), "42");
    EXPECT_EQ(studio.text("PRAGMA page_size"), "65536");
    EXPECT_EQ(studio.text("PRAGMA journal_mode"), "wal");
    // SQLite keeps foreign_keys per connection and not in the file, so this tells how the
    // fixture's own connection was set up.
    EXPECT_EQ(studio.text("PRAGMA foreign_keys"), "1");
    EXPECT_EQ(studio.text("SELECT id || ':' || name FROM studio"), "1:Studio");
    // Both are names that must not exist in a current studio; a version 1 file still has
    // camera_alias, which migrating turns into rules.
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('camera_alias', 'shot_rerank')"), "0");
    // A new studio is never backed up.
    const auto names = namesIn(studio.path.parent_path());
    EXPECT_TRUE(std::none_of(names.begin(), names.end(),
                             [](const std::string& name) { return name.find(".pre-v") != std::string::npos; }));
}

// What the rows of each fixture mean, checked through the store once the
// file is current; a check applies to every fixture from its version on.
struct Survivor {
    // The lowest fixture version whose rows hold what is checked. A studio at version 16 runs the
    // entries marked 1, 10 and 16, seven in all, and skips the later ones.
    int since;
    const char* what;
    std::function<void(StudioStore&)> check;
};

// Since an entry also runs on later fixtures, a row added to a newer dump must not upset an older
// check. A second rule in the version 37 dump, for example, would break the count of one below.
const Survivor survivors[] = {
    {1, "clip row and its camera alias as label",
     [](StudioStore& store) {
         const Clip harbour = clip(store, ClipID(1)).value();
         EXPECT_EQ(harbour.path, "/Volumes/A/harbour.mov");
         EXPECT_EQ(harbour.duration, 40.5);
         // The clip keeps the quotes in its camera model, while the rule made from the alias
         // matches on a normalized form without them.
         EXPECT_EQ(harbour.cameraModel, R"(Sony "FX6")");
         EXPECT_EQ(harbour.cameraLabel, "A cam");
         EXPECT_EQ(harbour.recordedAt, Date{1600000100});
         EXPECT_EQ(harbour.indexState, IndexState::indexed);
     }},
    {1, "camera alias as camera rule",
     [](StudioStore& store) {
         const std::vector<Rule> all = rules(store);
         ASSERT_EQ(all.size(), 1u);
         EXPECT_EQ(all[0].action, Rule::Action::camera);
         EXPECT_EQ(all[0].value, "A cam");
         ASSERT_EQ(all[0].when.size(), 1u);
         EXPECT_EQ(all[0].when[0].attribute, "model");
         // Sony "FX6" has become lower case and lost its quotes, which is the form the rule
         // compares models in.
         EXPECT_EQ(all[0].when[0].values, std::vector<std::string>{"sony fx6"});
     }},
    {1, "frames in spans, with the model they were made with",
     [](StudioStore& store) {
         EXPECT_EQ(frameSpans(store, ClipID(1)),
                   (std::vector<Frame>{{0.5, 1, fixtureVector(1)}, {31, 1, fixtureVector(2)}}));
         EXPECT_EQ(spanCount(store, ClipID(1)), 2);
         // Spans replace single frame rows, so after opening none may be left in the old table
         // beside them.
         EXPECT_EQ(firstText(*store.connection(), "SELECT COUNT(*) FROM frame"), "0");
         EXPECT_EQ(vectorModel(store, VectorFamily::frame), (VectorModel{"ViT-B-16-SigLIP-256", 768}));
     }},
    {1, "shot, its vector, its place in a stack and its note",
     [](StudioStore& store) {
         const std::vector<Shot> found = shots(store, ClipID(1));
         ASSERT_EQ(found.size(), 1u);
         EXPECT_EQ(found[0].range, (TimeRange{0, 4}));
         EXPECT_EQ(found[0].keyframe, 2);
         // The stored bytes are read directly and decoded here, because the check is on the shot's
         // embedding column itself.
         EXPECT_EQ(decodeVector(
                       store.connection()
                           ->rows("SELECT embedding FROM shot", {}, [](const Statement& row) { return row.bytes(0); })
                           .at(0)),
                   fixtureVector(3));
         EXPECT_EQ(firstText(*store.connection(), "SELECT in_s || '-' || out_s FROM range WHERE shot_id = 1"),
                   "0.5-3.5");
         EXPECT_EQ(searchAnnotations(store, "gull").count(ShotID(1)), 1u);
     }},
    {10, "audio clip, its words and a hand tag",
     [](StudioStore& store) {
         const Clip boom = clip(store, ClipID(2)).value();
         EXPECT_EQ(boom.kind, MediaKind::audio);
         EXPECT_EQ(boom.audioState, IndexState::indexed);
         const std::vector<TranscriptSegment> words = transcript(store, ClipID(2));
         ASSERT_EQ(words.size(), 1u);
         EXPECT_EQ(words[0].text, "ropes off, we are leaving");
         // A MATCH query goes through the full text index, so this fails if the words came over
         // but their index did not. Reading the transcript alone would not show that.
         EXPECT_EQ(
             firstText(*store.connection(), "SELECT rowid FROM transcript_fts WHERE transcript_fts MATCH 'ropes'"),
             "1");
         EXPECT_EQ(tags(store, ClipID(1)), std::vector<std::string>{"harbour"});
     }},
    {16, "labels and packs become studio-wide",
     [](StudioStore& store) {
         const std::vector<LabelDefinition> own = labels(store, std::nullopt);
         ASSERT_EQ(own.size(), 1u);
         EXPECT_EQ(own[0].value, "close-up");
         EXPECT_EQ(own[0].prompt, "a close-up");
         EXPECT_EQ(own[0].threshold, 0.25f);
         EXPECT_EQ(labelPacks(store, std::nullopt), std::set<std::string>{"film"});
         // Two flags joined as text: "11" means that both are 1.
         EXPECT_EQ(firstText(*store.connection(), "SELECT asked_packs || faces_enabled FROM studio"), "11");
     }},
    {16, "a face named by the user",
     [](StudioStore& store) {
         const std::vector<Face> found = faces(store, ClipID(1));
         ASSERT_EQ(found.size(), 1u);
         EXPECT_EQ(found[0].personID, PersonID(1));
         EXPECT_EQ(found[0].shotID, ShotID(1));
         EXPECT_TRUE(found[0].isPinned());
     }},
    {29, "timecode, sync, saved search and outcome",
     [](StudioStore& store) {
         const Clip harbour = clip(store, ClipID(1)).value();
         // 90000 frames at 25/1 per second are 3600 seconds, a start at one hour, without drop
         // frame counting.
         EXPECT_EQ(harbour.timecode, SourceTimecode(90000, 25, 1, false, SourceTimecode::Origin::container));
         EXPECT_EQ(harbour.reel, "A001");
         const ClipSync boom = sync(store, ClipID(2)).value();
         EXPECT_EQ(boom.referenceID, ClipID(1));
         EXPECT_EQ(boom.offset, 1.5);
         EXPECT_EQ(boom.basis, ClipSync::Basis::timecode);
         EXPECT_EQ(boom.assigned, ClipSync::Assigned::user);
         const std::vector<SavedSearch> saved = savedSearches(store);
         ASSERT_EQ(saved.size(), 1u);
         EXPECT_EQ(saved[0].query, "gull");
         EXPECT_EQ(firstText(*store.connection(), "SELECT outcome FROM select_outcome WHERE range_id = 1"), "kept");
     }},
    {35, "drive, rejected shot and a face marked as not someone",
     [](StudioStore& store) {
         EXPECT_EQ(clip(store, ClipID(1)).value().volumeID, VolumeID(1));
         EXPECT_TRUE(shots(store, ClipID(1)).at(0).rejected);
         EXPECT_EQ(faceExclusions(store)[FaceID(1)], std::unordered_set<PersonID>{PersonID(2)});
     }},
    {37, "the file's time and size, without a fingerprint and not found changed, and a shot seen",
     [](StudioStore& store) {
         // The quarter second is exact in a double, so the time must come back with its fraction
         // and not rounded to a whole second.
         EXPECT_EQ(keptFile(store, ClipID(1)), (KeptFile{{123456789, 1600000050.25}, std::nullopt, false}));
         EXPECT_EQ(firstText(*store.connection(), "SELECT shot_id FROM shot_seen"), "1");
     }},
    {37, "a recorder's take looked at before its time reference was read is asked again, its select kept",
     [](StudioStore& store) {
         std::vector<ClipID> asked;
         // Being in this list is what gets a clip's timecode read again, so the list must hold the
         // recorder's take and leave out clips already settled.
         for (const Clip& looked : clipsWithoutTimecode(store)) asked.push_back(looked.id);
         EXPECT_EQ(asked, std::vector<ClipID>{ClipID(3)}) << "only the recorder's WAV, not the mp3, is asked again";
         // Clip 4 has no timecode either, yet it is not in the list above: having been looked at
         // without result is kept apart from not having been looked at.
         EXPECT_EQ(clip(store, ClipID(4)).value().timecode, std::nullopt);
         EXPECT_EQ(clip(store, ClipID(1)).value().timecode,
                   SourceTimecode(90000, 25, 1, false, SourceTimecode::Origin::container));
         // Asking again must not disturb what the user made from the take: range 2 still points to
         // shot 2.
         EXPECT_EQ(firstText(*store.connection(), "SELECT shot_id FROM range WHERE id = 2"), "2");
     }},
};

// Opening each old studio takes it to the current version with a backup of
// the old file, the schema of a fresh studio and its rows' meaning intact.
TEST(StudioMigrations, OldStudiosOpenAtTheCurrentSchemaWithTheirRows) {
    testing::quietLogs();
    // Built once, as the target schema is the same for all the fixtures.
    const std::vector<std::string> fresh = freshSchema();
    for (const int version : fixtureVersions) {
        SCOPED_TRACE("studio at version " + std::to_string(version));
        TempDir dir;
        const auto path = dir / "Studio.sqlite";
        loadFixture(version, path);
        // The constructor does the migration and the backup, so everything below looks at a
        // finished result.
        StudioStore store(path);

        Connection migrated(path.string());
        EXPECT_EQ(migrated.userVersion(), currentVersion());
        // With the fresh schema first, "-" marks what migrating failed to create and "+" what it
        // left behind.
        EXPECT_EQ(schemaChanges(fresh, schemaOf(migrated)), std::vector<std::string>{});
        EXPECT_EQ(firstText(migrated, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(firstText(migrated, "PRAGMA foreign_key_check"), "no row");
        // The backup is named after the version being migrated to, not the one it holds:
        // Studio.pre-v42.sqlite is at version 1 when a version 1 file was opened.
        Connection backup((dir / ("Studio.pre-v" + std::to_string(currentVersion()) + ".sqlite")).string());
        EXPECT_EQ(backup.userVersion(), version);
        for (const Survivor& survivor : survivors) {
            if (survivor.since > version) continue;
            SCOPED_TRACE(survivor.what);
            survivor.check(store);
        }
    }
}

// Today's steps still lead from each frozen studio to the next one: an old
// step rewritten after release would part them.
TEST(StudioMigrations, EachFixtureMigratesIntoTheNext) {
    // Neighbours are paired, from 1 to 10 up to 35 to 37, so the last fixture only serves as a
    // target.
    for (std::size_t i = 0; i + 1 < std::size(fixtureVersions); ++i) {
        const int from = fixtureVersions[i], to = fixtureVersions[i + 1];
        SCOPED_TRACE("from version " + std::to_string(from) + " to " + std::to_string(to));
        TempDir dir;
        loadFixture(from, dir / "old.sqlite");
        loadFixture(to, dir / "next.sqlite");
        Connection old((dir / "old.sqlite").string());
        // The list begins at step one whatever the file's version is; migrate() goes by the file's
        // user_version and must stop where the shortened list ends.
        migrate(old, std::nullopt, firstSteps(static_cast<std::size_t>(to)));
        Connection next((dir / "next.sqlite").string());
        EXPECT_EQ(old.userVersion(), to);
        EXPECT_EQ(schemaChanges(schemaOf(next), schemaOf(old)), std::vector<std::string>{});
    }
}

// The single quote in the folder name must survive the copy made before
// migrating.
TEST(StudioMigrations, MigrationKeepsTwoBackups) {
    TempDir dir;
    const auto folder = dir / "Editor's Studio.tarnixstudio";
    std::filesystem::create_directories(folder);
    const auto path = folder / "Studio.sqlite";
    // At version 29 the file is old enough to be migrated, which is what causes a new backup and
    // the clearing of older ones.
    loadFixture(29, path);
    for (const char* name :
         {"Studio.pre-v31.sqlite", "Studio.pre-v34.sqlite", "Studio.pre-v35.sqlite", "Studio.pre-vX.sqlite"})
        std::ofstream(folder / name) << "old";

    StudioStore store(path);

    // The new backup and the highest numbered older one, 35, remain, while 31 and 34 are gone. The
    // name with an X carries no version number and is left alone. The -shm and -wal files belong
    // to the store, which is still open in WAL mode.
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{"Studio.pre-v35.sqlite", "Studio.pre-v42.sqlite", "Studio.pre-vX.sqlite",
                                        "Studio.sqlite", "Studio.sqlite-shm", "Studio.sqlite-wal"}));
    Connection backup((folder / "Studio.pre-v42.sqlite").string());
    EXPECT_EQ(backup.userVersion(), 29);
    EXPECT_EQ(firstText(backup, "SELECT name FROM project"), "Harbour shoot");
}

TEST(StudioMigrations, CurrentStudioOpensWithoutWriteOrBackup) {
    TempDir dir;
    const auto path = dir / "Studio.sqlite";
    { StudioStore store(path); }
    // The block above has closed the store. Closing the last connection moves the WAL into the
    // main file, so these bytes are the whole database.
    const std::string before = fileBytes(path);
    { StudioStore store(path); }
    EXPECT_EQ(fileBytes(path), before);
    const auto names = namesIn(dir.path());
    EXPECT_TRUE(std::none_of(names.begin(), names.end(),
                             [](const std::string& name) { return name.find(".pre-v") != std::string::npos; }));
}

TEST(StudioMigrations, NewerStudioIsRefusedUntouched) {
    TempDir dir;
    const auto path = dir / "Studio.sqlite";
    { StudioStore store(path); }
    {
        Connection conn(path.string());
        // One above the supported version is enough to count as newer. The block closes the
        // connection, so the change is in the main file before its bytes are read.
        conn.exec("PRAGMA user_version = 43");
    }
    const std::string before = fileBytes(path);
    try {
        StudioStore store(path);
        // Reached only if the constructor did not throw.
        FAIL() << "a newer studio was opened";
    } catch (const StudioOpenError& error) {
        EXPECT_STREQ(error.what(),
                     "This studio was made by a newer version of Tarnix. Install the latest version to open it.");
        EXPECT_EQ(error.found(), 43);
        EXPECT_EQ(error.supported(), 42);
    }
    EXPECT_EQ(fileBytes(path), before);
    // Neither a backup nor WAL files may remain beside a studio that was refused.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Studio.sqlite"});
}

// Quotes and backslashes in a camera model must not break the rule's JSON.
TEST(StudioMigrations, CameraAliasesBecomeRulesWhateverTheirText) {
    TempDir dir;
    const auto path = dir / "Studio.sqlite";
    loadFixture(1, path);
    {
        // Both rows go in while the file is still at version 1, so the migration finds the alias
        // together with a clip that uses its model.
        Connection conn(path.string());
        conn.run("INSERT INTO camera_alias VALUES (?, 'B cam')", {R"(Sony "FX3" \ Mk.II)"});
        conn.run("INSERT INTO clip (project_id, path, filename, camera_model) VALUES (1, '/b.mov', 'b.mov', ?)",
                 {R"(Sony "FX3" \ Mk.II)"});
    }
    StudioStore store(path);
    Connection conn(path.string());
    const nlohmann::json predicates =
        nlohmann::json::parse(firstText(conn, "SELECT predicates FROM rule WHERE value = 'B cam'"));
    // The model is lower case and without quotes, and the escaped backslash stands for a single
    // one. Comparing parsed JSON leaves spacing and key order out of it.
    EXPECT_EQ(predicates, nlohmann::json::parse(R"([{"attribute":"model","op":"","values":["sony fx3 \\ mk.ii"]}])"));
    EXPECT_EQ(firstText(conn, "SELECT action || '|' || enabled FROM rule WHERE value = 'B cam'"), "camera|1");
    // The label must also reach clips that already have the model, not just the rule for later
    // ones.
    EXPECT_EQ(firstText(conn, "SELECT camera_label FROM clip WHERE path = '/b.mov'"), "B cam");
}

TEST(StudioMigrations, FailingStepLeavesDatabaseAsItWas) {
    TempDir dir;
    const auto path = dir / "Studio.sqlite";
    loadFixture(1, path);
    Connection conn(path.string());
    const std::vector<std::string> before = schemaOf(conn);
    // The file is at version 1, so steps two to four succeed before the fifth, cut short, fails.
    // That puts real changes in place which have to be undone.
    std::vector<std::string> steps = firstSteps(4);
    steps.push_back("CREATE TABLE broken (");
    EXPECT_THROW(migrate(conn, std::nullopt, steps), SQLiteError);
    // Still 1 and not 4: the steps stand or fall together, so a file is never left between two
    // versions.
    EXPECT_EQ(conn.userVersion(), 1);
    EXPECT_EQ(schemaChanges(before, schemaOf(conn)), std::vector<std::string>{});
    // The connection's lock timeout has to be 5000 ms after a throw as well, since the caller may
    // go on using the connection.
    EXPECT_EQ(conn.busyTimeout(), std::chrono::milliseconds(5000));
}

} // namespace
} // namespace tarnix
