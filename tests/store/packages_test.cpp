#include <gtest/gtest.h>

#include <fstream>

#include "domain/package_error.h"
#include "domain/base/text.h"
#include "store/unsafe_package_error.h"
#include "studio_fixture.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/packages.h"
#include "store/upkeep.h"
#include "store/volumes.h"

namespace tarnix {
namespace {

using testing::firstText;
using testing::StudioFixture;

// A published project of 12 clips: 11 under /Volumes/Shoot/Day1 and one on
// another drive, each with a shot whose text is indexed; the first clip has
// a face of Ann, a tag set by a rule and a drive; the second is synced to
// the first; one stack holds a range of the first shot.
struct PackagesTest : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject("Shoot");
    std::filesystem::path package = studio.dir / "Editor's Shoot.tarnixproject" / "Project.sqlite";

    void SetUp() override {
        for (int i = 1; i <= 12; ++i) {
            const std::string path = i < 12 ? format("/Volumes/Shoot/Day1/A%03d.mov", i) : "/Volumes/Other/B001.mov";
            const ClipID clip = studio.addClip(project, path);
            studio.sql->run("INSERT INTO shot (clip_id, start, end, keyframe, embedding) VALUES (?, 0, 1, 0, x'')",
                            {clip});
            studio.sql->run("INSERT INTO shot_attr (shot_id, key, text) VALUES (?, 'text', 'harbour at dawn')",
                            {studio.sql->lastInsertRowId()});
        }
        studio.sql->run("INSERT INTO person (name, key, created_at) VALUES ('Ann', 'ann', 0)");
        studio.sql->run("INSERT INTO face (clip_id, time, x, y, w, h, quality, model, embedding, person_id, assigned) "
                        "VALUES (1, 0, 0, 0, 1, 1, 1, 'm', x'', 1, 'user')");
        studio.sql->run("INSERT INTO rule (predicates, action, value, created_at) VALUES ('[]', 'tag', 'b-roll', 0)");
        studio.sql->run("INSERT INTO clip_tag (clip_id, tag, rule_id) VALUES (1, 'b-roll', 1)");
        studio.sql->run("UPDATE clip SET camera_rule = 1 WHERE id = 1");
        setClipVolumes(store, 
            {{ClipID(1), noteVolume(store, VolumeIdentity{"u", "Shoot", "/Volumes/Shoot", {}, false}, Date{}).id}});
        studio.sql->run("INSERT INTO clip_sync (clip_id, ref_clip_id, offset) VALUES (2, 1, 1.5)");
        studio.sql->run("INSERT INTO stack (project_id, name, position) VALUES (?, 'Selects', 0)", {project});
        studio.sql->run("INSERT INTO range (stack_id, shot_id, in_s, out_s, position) VALUES (1, 1, 0, 1, 0)");
        studio.sql->run("INSERT INTO label (project_id, attribute, value, created_at) VALUES (?, 'subject', 'boat', 0)",
                        {project});
        studio.sql->run(
            "INSERT INTO vector_model (family, model, dimension) VALUES ('frame', 'ViT-B-16-SigLIP-256', 768)");
        setCurrentProject(store, project);
        markOpened(store, project, Date{5});
    }

    std::int64_t publish(bool withPeople) {
        StudioStore packageStore(package);
        return fill(packageStore, studio.path, project, "/Volumes/Shoot", withPeople);
    }
};

// A second studio, whose largest clip id is 40, that copies packages in.
struct Receiver {
    StudioFixture studio;
    ProjectID project = studio.addProject("Own");

    Receiver() {
        for (int i = 1; i <= 40; ++i) studio.addClip(project, "/own/" + std::to_string(i) + ".mov");
    }

    std::string text(const std::string& query, const std::vector<Value>& values = {}) {
        return studio.text(query, values);
    }
};

TEST_F(PackagesTest, PublishingMakesPathsRelativeAndDropsLocalLinks) {
    EXPECT_EQ(publish(true), 12);
    Connection view(package.string());
    EXPECT_EQ(firstText(view, "SELECT path FROM clip WHERE id = 1"), "./Day1/A001.mov");
    EXPECT_EQ(firstText(view, "SELECT path FROM clip WHERE id = 12"), "/Volumes/Other/B001.mov");
    EXPECT_EQ(firstText(view, "SELECT quote(volume_id) || quote(camera_rule) FROM clip WHERE id = 1"), "NULLNULL");
    EXPECT_EQ(firstText(view, "SELECT quote(rule_id) FROM clip_tag"), "NULL");
    EXPECT_EQ(firstText(view, "SELECT in_search || quote(opened_at) FROM project"), "1NULL");
    EXPECT_EQ(firstText(view, "SELECT COUNT(*) FROM person"), "1");
    EXPECT_EQ(firstText(view, "SELECT COUNT(*) FROM shot_text_fts WHERE shot_text_fts MATCH 'harbour'"), "12");
    EXPECT_EQ(firstText(view, "SELECT COUNT(*) FROM rule"), "0");

    StudioStore packageStore(package);
    const auto held = packageProject(packageStore).value();
    EXPECT_EQ(held.project.name, "Shoot");
    EXPECT_EQ(held.frameModel, (VectorModel{"ViT-B-16-SigLIP-256", 768}));
}

TEST_F(PackagesTest, PublishingWithoutPeopleLeavesFaceWorkPending) {
    studio.sql->run("UPDATE clip SET face_state = 'indexed', speaker_state = 'indexed'");
    publish(false);
    Connection view(package.string());
    for (const char* table : {"person", "face", "speaker_turn"})
        EXPECT_EQ(firstText(view, std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    EXPECT_EQ(firstText(view, "SELECT group_concat(DISTINCT face_state || speaker_state) FROM clip"), "pendingpending");
}

TEST_F(PackagesTest, PublishingMatchesTheFolderExactly) {
    struct Case {
        const char* path;
        const char* stored;
    };
    const Case cases[] = {
        {"/Volumes/A_1%/x.mov", "./x.mov"},
        {"/Volumes/AB1x/y.mov", "/Volumes/AB1x/y.mov"},
        {"/volumes/a_1%/z.mov", "/volumes/a_1%/z.mov"},
        {"/Volumes/A_1%x/w.mov", "/Volumes/A_1%x/w.mov"},
    };
    const ProjectID odd = studio.addProject("Odd");
    for (const Case& c : cases) studio.addClip(odd, c.path);
    StudioStore packageStore(package);
    EXPECT_EQ(fill(packageStore, studio.path, odd, "/Volumes/A_1%/", false), 4);
    for (const Case& c : cases) EXPECT_TRUE(clipID(packageStore, odd, c.stored).has_value()) << c.path;
}

TEST_F(PackagesTest, PackageOfNoProjectHoldsNothing) {
    StudioStore packageStore(package);
    EXPECT_EQ(packageProject(packageStore), std::nullopt);
}

TEST_F(PackagesTest, CopyingInShiftsIdsAboveEveryIdInUse) {
    publish(true);
    Receiver receiver;
    const PackageCopy copy =
        copyPackage(*receiver.studio.store, package, receiver.project, true, "/Users/me/Footage", true);
    EXPECT_NE(copy.project, receiver.project);
    EXPECT_EQ(copy.skipped, 0);
    ASSERT_EQ(copy.clips.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(copy.clips[i].from, ClipID(static_cast<std::int64_t>(i) + 1));
        EXPECT_EQ(copy.clips[i].to, ClipID(static_cast<std::int64_t>(i) + 41));
    }
    EXPECT_EQ(copy.clips[0].path, "/Users/me/Footage/Day1/A001.mov");
    EXPECT_EQ(copy.clips[11].path, "/Volumes/Other/B001.mov");
    EXPECT_EQ(clip(*receiver.studio.store, ClipID(41))->path, "/Users/me/Footage/Day1/A001.mov");
    EXPECT_EQ(clip(*receiver.studio.store, ClipID(41))->projectID, copy.project);

    EXPECT_EQ(receiver.text("SELECT name || in_search FROM project WHERE id = ?", {copy.project}), "Shoot0");
    EXPECT_EQ(receiver.text("SELECT MIN(clip_id) || '-' || MAX(clip_id) FROM shot"), "41-52");
    EXPECT_EQ(receiver.text("SELECT clip_id || '>' || ref_clip_id FROM clip_sync"), "42>41");
    EXPECT_EQ(receiver.text("SELECT shot_id FROM range"), "13");
    EXPECT_EQ(receiver.text("SELECT COUNT(*) FROM shot_text_fts WHERE shot_text_fts MATCH 'harbour'"), "12");
    EXPECT_EQ(receiver.text("SELECT person_id FROM face"), "2");
    EXPECT_EQ(receiver.text("SELECT project_id FROM label"), std::to_string(copy.project.raw));
}

TEST_F(PackagesTest, CopyingAgainIntoTheSameProjectSkipsEveryClip) {
    publish(false);
    Receiver receiver;
    StudioStore& into = *receiver.studio.store;
    const ProjectID copied = copyPackage(into, package, receiver.project, true, "/Users/me/Footage/", false).project;
    const auto before = contents(into, {});
    const PackageCopy again = copyPackage(into, package, copied, false, "/Users/me/Footage", false);
    EXPECT_EQ(again.project, copied);
    EXPECT_TRUE(again.clips.empty());
    EXPECT_EQ(again.skipped, 12);
    EXPECT_EQ(contents(into, {}), before);
}

TEST_F(PackagesTest, AKnownPersonKeepsTheFacesOfTheCopy) {
    publish(true);
    Receiver receiver;
    receiver.studio.sql->run("INSERT INTO person (name, key, created_at) VALUES ('Ann B.', 'ann', 0)");
    copyPackage(*receiver.studio.store, package, receiver.project, true, "/Users/me/Footage", true);
    EXPECT_EQ(receiver.text("SELECT COUNT(*) FROM person"), "1");
    EXPECT_EQ(receiver.text("SELECT person_id || assigned FROM face"), "1user");
}

TEST_F(PackagesTest, AFailedCopyChangesNothingAndDetaches) {
    publish(true);
    struct Case {
        const char* name;
        const char* change;  // run on the package first
        std::optional<ProjectID> into;
        const char* sentence;  // nullptr: a database error
    };
    const Case cases[] = {
        {"no project", "DELETE FROM project", std::nullopt, "This package has no project in it."},
        {"escaping path", "UPDATE clip SET path = './../../etc/x.mov' WHERE id = 3", std::nullopt,
         "This package points to footage outside its folder. Nothing was copied."},
        {"bare relative path", "UPDATE clip SET path = 'A001.mov' WHERE id = 3", std::nullopt,
         "This package points to footage outside its folder. Nothing was copied."},
        {"missing project", "", ProjectID(99), nullptr},
    };
    for (const Case& c : cases) {
        const std::filesystem::path changed = studio.dir / c.name / "Project.sqlite";
        std::filesystem::create_directories(changed.parent_path());
        std::filesystem::copy_file(package, changed);
        Connection(changed.string()).exec(c.change);
        Receiver receiver;
        StudioStore& into = *receiver.studio.store;
        const auto before = contents(into, {});
        try {
            copyPackage(into, changed, c.into.value_or(receiver.project), !c.into, "/Users/me/Footage", true);
            ADD_FAILURE() << c.name << " was copied";
        } catch (const SQLiteError&) {
            EXPECT_EQ(c.sentence, nullptr) << c.name;
        } catch (const std::exception& error) {
            ASSERT_NE(c.sentence, nullptr) << c.name;
            EXPECT_STREQ(error.what(), c.sentence) << c.name;
        }
        EXPECT_EQ(contents(into, {}), before) << c.name;
        // Attaching again works only when the failed copy detached its package.
        EXPECT_EQ(copyPackage(into, package, receiver.project, true, "/f", true).clips.size(), 12u) << c.name;
    }
}

TEST_F(PackagesTest, APackageWhoseRowsAreNotPlainTablesIsRefused) {
    publish(true);
    const std::filesystem::path viewed = studio.dir / "viewed.sqlite";
    std::filesystem::copy_file(package, viewed);
    Connection(viewed.string())
        .exec("PRAGMA foreign_keys = OFF; DROP TABLE shot_attr;"
              "CREATE VIEW shot_attr AS SELECT id AS shot_id, 'text' AS key, NULL AS num, path AS text FROM clip;");
    const std::filesystem::path generated = studio.dir / "generated.sqlite";
    std::filesystem::copy_file(package, generated);
    Connection(generated.string())
        .exec("ALTER TABLE sound_event ADD COLUMN loud TEXT GENERATED ALWAYS AS (upper(label))");
    const std::filesystem::path garbage = studio.dir / "garbage.sqlite";
    std::ofstream(garbage) << std::string(70000, 'x');
    Receiver receiver;
    for (const auto& file : {viewed, generated, garbage}) {
        try {
            copyPackage(*receiver.studio.store, file, receiver.project, true, "/f", true);
            ADD_FAILURE() << file << " was copied";
        } catch (const UnsafePackageError& error) {
            EXPECT_EQ(error.which(), UnsafePackageError::Case::unreadable) << file;
        }
    }
    EXPECT_EQ(receiver.text("SELECT COUNT(*) FROM project"), "1");
}

} // namespace
} // namespace tarnix
