/*
 * Exercises the rows that place a clip on a reference clip's timeline, together with the sync
 * state kept on the clip itself. Rows and states are stored apart, so the tests check both after a
 * write. Most go through the store's functions, with raw SQL used to plant states and to delete
 * rows behind the store's back. The rules that matter most are that an automatic pass must not
 * undo what the user set by hand, and that a write which fails part way leaves nothing behind.
 */
#include <gtest/gtest.h>

#include "store/sync.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// The two values fixed here are the same in every row, so comparing whole rows in the tests comes
// down to clip, reference, offset, assigned and basis.
ClipSync row(ClipID clip, ClipID reference, double offset, ClipSync::Assigned assigned = ClipSync::Assigned::automatic,
             ClipSync::Basis basis = ClipSync::Basis::audio) {
    return ClipSync{clip, reference, offset, 1.0, 0.5, assigned, basis};
}

// Six clips are made in order, so clips[0] is /clip1.mov, and a later index means a later clip.
// The list is filled by a lambda called on the spot, which uses studio and project; both must be
// declared above it.
struct ClipSyncTest : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject();
    std::vector<ClipID> clips = [&] {
        std::vector<ClipID> ids;
        for (int i = 1; i <= 6; ++i) ids.push_back(studio.addClip(project, "/clip" + std::to_string(i) + ".mov"));
        return ids;
    }();

    // Writes the text directly, so a test can start from any state, including a text that no
    // SyncState has.
    void setState(ClipID clip, const std::string& state) {
        studio.sql->run("UPDATE clip SET sync_state = ? WHERE id = ?", {state, clip});
    }
};

// The group of a shot comes in one read: every member clip, the shot's own
// among them, with its row and its shots in start order, a clip without
// shots included with none.
TEST_F(ClipSyncTest, ShotSyncGroupReadsEveryMemberWithItsShots) {
    const ClipID ref = clips[0];
    const std::vector<ShotID> refShots = studio.addShots(ref, 3);
    const std::vector<ShotID> ownShots = studio.addShots(clips[2], 2);
    studio.addShots(clips[4], 1); // outside the group
    // A group is the set of rows naming the same reference, and here the reference has a row
    // naming itself. clips[5] names clips[4] instead, so neither belongs to this group.
    setSyncs(store, {row(ref, ref, 0), row(clips[2], ref, 1.5), row(clips[3], ref, -2), row(clips[5], clips[4], 0)});

    const std::optional<ShotSyncGroup> group = shotSyncGroup(store, ownShots[1]);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->shot.id, ownShots[1]);
    EXPECT_EQ(group->shot.range, (TimeRange{1, 2}));
    EXPECT_EQ(group->row, row(clips[2], ref, 1.5));
    // Members do not come in offset order: the offsets run 0, 1.5, -2. clips[3] has no shots, and
    // an inner join on shots would lose it.
    ASSERT_EQ(group->members.size(), 3u);
    EXPECT_EQ(group->members[0].clip.id, ref);
    EXPECT_EQ(group->members[0].clip.path, "/clip1.mov");
    EXPECT_EQ(group->members[0].row, row(ref, ref, 0));
    std::vector<ShotID> shotIDs;
    for (const Shot& shot : group->members[0].shots) shotIDs.push_back(shot.id);
    EXPECT_EQ(shotIDs, refShots);
    EXPECT_EQ(group->members[1].clip.id, clips[2]);
    EXPECT_EQ(group->members[1].shots.size(), 2u);
    EXPECT_EQ(group->members[2].clip.id, clips[3]);
    EXPECT_EQ(group->members[2].row, row(clips[3], ref, -2));
    EXPECT_TRUE(group->members[2].shots.empty());

    // A shot whose clip has no row, and one that is not there.
    const std::vector<ShotID> unsynced = studio.addShots(clips[1], 1);
    // Shots alone do not make a group; the clip of the shot must have a row.
    EXPECT_FALSE(shotSyncGroup(store, unsynced[0]));
    EXPECT_FALSE(shotSyncGroup(store, ShotID(9999)));
}

TEST_F(ClipSyncTest, RowsReadBackByClipReferenceAndProject) {
    const ClipID ref = clips[0], other = clips[5];
    const ProjectID elsewhere = studio.addProject("Elsewhere");
    const ClipID outside = studio.addClip(elsewhere, "/outside.mov");
    // Rows are written out of clip order on purpose, so the orders checked below cannot come from
    // insertion. The last row belongs to a clip of another project but names a reference in this
    // one.
    setSyncs(store, {row(clips[4], ref, 4, ClipSync::Assigned::user, ClipSync::Basis::timecode), row(clips[1], ref, 1),
                     row(clips[2], other, 2), row(outside, other, 9)});

    EXPECT_EQ(sync(store, clips[4]), row(clips[4], ref, 4, ClipSync::Assigned::user, ClipSync::Basis::timecode));
    // Being named as a reference does not give a clip a row. Its group is looked up through its
    // own row, so syncGroup of the reference is empty too.
    EXPECT_EQ(sync(store, ref), std::nullopt);
    EXPECT_EQ(syncGroup(store, clips[1]),
              (std::vector<ClipSync>{sync(store, clips[1]).value(), sync(store, clips[4]).value()}));
    EXPECT_TRUE(syncGroup(store, ref).empty());
    // Looking up by reference crosses projects: clips[2] and outside both count.
    EXPECT_EQ(syncsReferencing(store, other).size(), 2u);
    // The project is that of the row's own clip, so outside is left out. Rows are grouped by
    // reference first: clips[1] and clips[4] share clips[0], and clips[2] follows with clips[5].
    // Plain clip order would put clips[2] in the middle.
    const auto inProject = syncsIn(store, project);
    ASSERT_EQ(inProject.size(), 3u);
    EXPECT_EQ(inProject[0].clipID, clips[1]);
    EXPECT_EQ(inProject[1].clipID, clips[4]);
    EXPECT_EQ(inProject[2].clipID, clips[2]);

    EXPECT_TRUE(syncsOf(store, {}).empty());
    // Clips without a row, such as clips[3], are skipped, and the answer comes in clip order
    // whatever the order asked.
    const auto some = syncsOf(store, {clips[4], clips[1], clips[3]});
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0].clipID, clips[1]);
    EXPECT_EQ(some[1].clipID, clips[4]);
}

TEST_F(ClipSyncTest, UnknownTextsReadAsDefaults) {
    // The table's checks would refuse the texts planted below, so they are switched off for this
    // connection.
    studio.sql->exec("PRAGMA ignore_check_constraints = ON");
    studio.sql->run(
        "INSERT INTO clip_sync (clip_id, ref_clip_id, offset, assigned, basis) VALUES (?, ?, 0, 'USER', 'tc')",
        {clips[1], clips[0]});
    // Texts are matched exactly: USER in capitals is not user, and falls back to automatic.
    EXPECT_EQ(sync(store, clips[1])->assigned, ClipSync::Assigned::automatic);
    EXPECT_EQ(sync(store, clips[1])->basis, ClipSync::Basis::audio);

    setState(clips[1], "odd");
    setState(clips[2], "user");
    EXPECT_EQ(syncState(store, clips[1]), SyncState::pending);
    EXPECT_EQ(syncState(store, clips[2]), SyncState::user);
    // A clip that does not exist gives nothing, unlike an existing clip with an odd text, which
    // reads as pending.
    EXPECT_EQ(syncState(store, ClipID(999)), std::nullopt);
    const auto states = syncStates(store, project);
    // Clips whose state was never written are in the map as well.
    EXPECT_EQ(states.size(), clips.size());
    EXPECT_EQ(states.at(clips[1]), SyncState::pending);
    EXPECT_EQ(states.at(clips[2]), SyncState::user);
}

TEST_F(ClipSyncTest, SyncPassLeavesHandMadeSyncAlone) {
    const ClipID ref = clips[0];
    // The rows start with offsets in tens and the pass offers single digits, so an offset tells at
    // once which write it came from.
    setSyncs(store, {row(clips[2], ref, 20), row(clips[3], ref, 30), row(clips[4], ref, 40, ClipSync::Assigned::user),
                     row(clips[5], ref, 50, ClipSync::Assigned::user)});
    setState(clips[4], "user"); // settled by hand
    setState(clips[5], "indexed"); // its row was set by hand

    // The first list ends as indexed, the second as failed, and the automatic rows of both are
    // cleared before the results go in. clips[1] is given two rows and the first wins. clips[4] is
    // shielded by its state and its row, clips[5] by its row alone.
    writeSyncPass(store, {clips[1], clips[2], clips[4], clips[5]}, {clips[3]},
                  {row(clips[1], ref, 1), row(clips[1], ref, 2), row(clips[4], ref, 4), row(clips[5], ref, 5),
                   row(clips[2], ref, 7, ClipSync::Assigned::user)});

    EXPECT_EQ(sync(store, clips[1]), row(clips[1], ref, 1));
    EXPECT_EQ(sync(store, clips[2]), std::nullopt); // a given row marked user is no automatic result
    // A failed clip loses its earlier automatic row, so no stale offset of 30 stays in use.
    EXPECT_EQ(sync(store, clips[3]), std::nullopt);
    EXPECT_EQ(sync(store, clips[4]), row(clips[4], ref, 40, ClipSync::Assigned::user));
    EXPECT_EQ(sync(store, clips[5]), row(clips[5], ref, 50, ClipSync::Assigned::user));
    const auto states = syncStates(store, project);
    EXPECT_EQ(states.at(clips[1]), SyncState::indexed);
    EXPECT_EQ(states.at(clips[2]), SyncState::indexed);
    EXPECT_EQ(states.at(clips[3]), SyncState::failed);
    EXPECT_EQ(states.at(clips[4]), SyncState::user);
    EXPECT_EQ(states.at(clips[5]), SyncState::indexed);
    // The reference was in neither list, so its state is untouched.
    EXPECT_EQ(states.at(clips[0]), SyncState::pending);

    // A missing clip is skipped, and an empty pass still runs.
    writeSyncPass(store, {ClipID(999)}, {}, {});
    writeSyncPass(store, {}, {}, {});
}

TEST_F(ClipSyncTest, RequestRestoreAndStateWrites) {
    setState(clips[1], "user");
    setState(clips[2], "failed");
    // Asking again sends a failed clip back to pending but does not reopen one the user settled.
    requestSync(store, {clips[1], clips[2]});
    EXPECT_EQ(syncState(store, clips[1]), SyncState::user);
    EXPECT_EQ(syncState(store, clips[2]), SyncState::pending);

    upsertSync(store, row(clips[3], clips[0], 3));
    // The first list names the clips whose rows are replaced, and a clip there without a new row
    // ends with none. States are written from their own list: clips[1] appears only there, and
    // goes from user to indexed, which requestSync would not have touched.
    restoreSyncs(store, {clips[3], clips[4]}, {row(clips[3], clips[0], 33, ClipSync::Assigned::user)},
                 {{clips[3], SyncState::user}, {clips[1], SyncState::indexed}});
    EXPECT_EQ(sync(store, clips[3]), row(clips[3], clips[0], 33, ClipSync::Assigned::user));
    EXPECT_EQ(syncState(store, clips[3]), SyncState::user);
    EXPECT_EQ(syncState(store, clips[1]), SyncState::indexed);

    setSyncState(store, {clips[3], clips[4]}, SyncState::failed);
    EXPECT_EQ(syncState(store, clips[4]), SyncState::failed);
    removeSyncs(store, {clips[3]});
    EXPECT_EQ(sync(store, clips[3]), std::nullopt);

    // Deleting the reference clip takes its rows with it.
    upsertSync(store, row(clips[5], clips[0], 5));
    // Raw SQL shows that the schema removes the rows, with no help from the store's code.
    studio.sql->run("DELETE FROM clip WHERE id = ?", {clips[0]});
    EXPECT_EQ(sync(store, clips[5]), std::nullopt);
}

TEST_F(ClipSyncTest, FailedRowRollsBackTheWholeWrite) {
    // Clip 999 does not exist, so the third insert breaks a foreign key after two have gone in.
    // Without one transaction around them, those two would stay.
    const std::vector<ClipSync> rows = {row(clips[1], clips[0], 1), row(clips[2], clips[0], 2),
                                        row(ClipID(999), clips[0], 3)};
    EXPECT_THROW(setSyncs(store, rows), SQLiteError);
    EXPECT_TRUE(syncsReferencing(store, clips[0]).empty());

    // The pass marks clip 2 before the row of clip 1 fails on its missing reference.
    EXPECT_THROW(writeSyncPass(store, {clips[2], clips[1]}, {}, {row(clips[1], ClipID(999), 1)}), SQLiteError);
    EXPECT_EQ(syncState(store, clips[2]), SyncState::pending);
}

TEST_F(ClipSyncTest, ProjectsAwaitingSyncNeedUsableAudioOrTimecode) {
    struct Case {
        const char* name;
        const char* set;
        bool listed;
    };
    // Each text is spliced into an UPDATE, and columns it leaves out keep their defaults. A silent
    // clip with timecode is listed although its audio was never indexed, since there is no sound
    // to wait for.
    const Case cases[] = {
        {"audio indexed", "index_state = 'indexed', audio_state = 'indexed', has_audio = 1", true},
        {"audio still indexing", "index_state = 'indexed', audio_state = 'indexing', has_audio = 1", false},
        {"silent with timecode", "index_state = 'indexed', has_audio = 0, tc_start_frames = 100", true},
        {"silent without timecode", "index_state = 'indexed', has_audio = 0", false},
        {"photo", "kind = 'photo', index_state = 'indexed', audio_state = 'indexed', has_audio = 1", false},
        {"already synced", "index_state = 'indexed', audio_state = 'indexed', has_audio = 1, sync_state = 'indexed'",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProjectID other = studio.addProject(c.name);
        const ClipID clip = studio.addClip(other, "/only.mov");
        studio.sql->run(std::string("UPDATE clip SET ") + c.set + " WHERE id = ?", {clip});
        const auto projects = projectsAwaitingSync(store);
        EXPECT_EQ(std::find(projects.begin(), projects.end(), other) != projects.end(), c.listed);
        // Removing the project after its case keeps it out of later answers and lets the last
        // check expect an empty list.
        studio.sql->run("DELETE FROM project WHERE id = ?", {other});
    }
    EXPECT_TRUE(projectsAwaitingSync(store).empty());
}

} // namespace
} // namespace tarnix
