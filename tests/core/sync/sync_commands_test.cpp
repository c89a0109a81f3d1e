/*
 * Runs the sync commands against a studio and its store: setting and removing syncs, undoing them,
 * finding angles, starting sync passes and loading rows. Most tests share a fixture that adds
 * probed clips to one project, call a command and read the rows back from the store. The rows keep
 * one form throughout: a group has a single reference clip with a row of its own, and the other
 * rows name that clip directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/search/index_loader.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/undo.h"
#include "core/sync/sync_commands.h"
#include "core/sync/syncing_state.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/sync.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

constexpr auto automatic = ClipSync::Assigned::automatic;
constexpr auto user = ClipSync::Assigned::user;
constexpr auto audio = ClipSync::Basis::audio;

// Members initialise in the order declared: the references need the service, and the project needs
// the store, so keep this order.
struct SyncCommandsTest : ::testing::Test {
    testing::StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *studio.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;

    ClipID addCamera(const std::string& name, double duration, MediaKind kind = MediaKind::video,
                     ProjectID in = ProjectID()) {
        // A default ProjectID has a raw value of zero, which here selects the fixture's own
        // project.
        const ClipID id = addClip(store, in.raw ? in : project, "/shoot/" + name, std::nullopt, kind, 1)->id;
        updateClipProbe(store, id, duration, 25, 1920, 1080, kind, true, std::nullopt, std::nullopt);
        return id;
    }

    // Returns the error text, or "accepted". An accepted call really writes the sync, and an
    // exception other than SyncError goes through to fail the test.
    std::string refusal(ClipID clip, ClipID reference, double rate) {
        try {
            setSync(studio, clip, reference, 0, rate);
        } catch (const SyncError& error) {
            return error.what();
        }
        return "accepted";
    }
};

TEST_F(SyncCommandsTest, SetSyncRefusesWhatIsNoCameraClock) {
    const ClipID a = addCamera("A.mov", 10);
    const ClipID b = addCamera("B.mov", 10);
    const ClipID elsewhere = addCamera("C.mov", 10, MediaKind::video, createProject(store, "Other", {}, true).id);
    struct Case {
        ClipID clip;
        ClipID reference;
        double rate;
        std::string outcome;
    };
    // The order of the checks shows in the row with the clip elsewhere: its rate of 3 is bad too,
    // yet the project is what gets reported. The last rows pin the edge, where 1.001 itself passes
    // and 1.0011 does not.
    const Case cases[] = {
        {a, a, 1, "a clip cannot be synced to itself"},
        {ClipID(999), b, 1, "no clip 999"},
        {a, ClipID(998), 1, "no clip 998"},
        {a, elsewhere, 3, "both clips have to be in the same project"},
        {a, b, 0.999, "rate 0.999 is not a camera clock; it must be within 0.1% of 1"},
        {a, b, 1.0011, "rate 1.0011 is not a camera clock; it must be within 0.1% of 1"},
        {a, b, 2, "rate 2.0 is not a camera clock; it must be within 0.1% of 1"},
        {a, b, std::numeric_limits<double>::infinity(), "rate inf is not a camera clock; it must be within 0.1% of 1"},
        {a, b, 1.001, "accepted"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.clip, c.reference, c.rate), c.outcome) << c.outcome;
    // NaN compares false with every number, so a range check has to be written to refuse it. Only
    // the first nine characters are compared here.
    EXPECT_EQ(refusal(a, b, std::nan("")).substr(0, 9), "rate nan ");
}

TEST_F(SyncCommandsTest, SetSyncWritesTheOneGroupFormAndUndoes) {
    const ClipID a = addCamera("A.mov", 10);
    const ClipID b = addCamera("B.mov", 10);
    const ClipID c = addCamera("C.mov", 10);
    const ClipSync first = setSync(studio, b, a, 2, 1);
    EXPECT_EQ(first, (ClipSync{b, a, 2, 1, 1, user, audio}));
    // The reference had no row before; setting the first sync writes one for it as well.
    EXPECT_EQ(syncsIn(store, project), (std::vector<ClipSync>{ClipSync::reference(a), first}));
    EXPECT_EQ(studio.undoManager.undoActionName(), "Sync Clip");

    // Onto a member: the row goes onto that member's root, composed.
    const ClipSync second = setSync(studio, c, b, 3, 1.0005);
    EXPECT_EQ(second.referenceID, a);
    // b starts 2 s into a and c starts 3 s into b, so c lies at 2 + 3 * 1 = 5 on a's clock. The
    // rates multiply: 1 * 1.0005.
    EXPECT_DOUBLE_EQ(second.offset, 5);
    EXPECT_DOUBLE_EQ(second.rate, 1.0005);

    // A root synced onto its own member hands the group to it.
    const ClipSync flipped = setSync(studio, a, b, -2, 1);
    EXPECT_EQ(flipped.referenceID, b);
    std::vector<ClipSync> rows = syncsIn(store, project);
    ASSERT_EQ(rows.size(), 3u);
    // c was not named in the call but has to move to b too, or it would hang on a clip that is no
    // longer a reference.
    for (const ClipSync& row : rows) EXPECT_EQ(row.referenceID, b);
    EXPECT_EQ(syncState(store, a), SyncState::user);

    // One undo takes back the whole handover, for all the rows it changed and for a's state.
    studio.undoManager.undo();
    EXPECT_EQ(syncState(store, a), SyncState::pending);
    rows = syncsIn(store, project);
    for (const ClipSync& row : rows) EXPECT_EQ(row.referenceID, a);
    studio.undoManager.redo();
    EXPECT_EQ(syncsIn(store, project).front().referenceID, b);
}

TEST_F(SyncCommandsTest, RemoveSyncKeepsTheRestOfTheGroupTogether) {
    const ClipID root = addCamera("R.mov", 10);
    const ClipID longer = addCamera("L.mov", 60);
    const ClipID shorter = addCamera("S.mov", 20);
    // Written straight to the store, so this setup leaves no step on the undo stack.
    setSyncs(store, {ClipSync::reference(root),
                     {longer, root, 4, 1.0002, 0.9, automatic, audio},
                     {shorter, root, 10, 1, 0.8, automatic, audio}});
    removeSync(studio, {root});
    const std::vector<ClipSync> rows = syncsIn(store, project);
    ASSERT_EQ(rows.size(), 2u);
    // With the root gone, the 60 s clip takes over as reference instead of the group falling
    // apart.
    EXPECT_EQ(rows[0], ClipSync::reference(longer));
    EXPECT_EQ(rows[1].referenceID, longer);
    // On the root's clock the two clips start at 4 and 10, 6 s apart. The new reference runs at
    // 1.0002, so those 6 s are 6 / 1.0002, about 5.9988, on its own clock, and the other clip's
    // rate becomes 1 / 1.0002.
    EXPECT_NEAR(rows[1].offset, 6 / 1.0002, 1e-12);
    EXPECT_NEAR(rows[1].rate, 1 / 1.0002, 1e-12);
    // The root has no row left, yet its state is user and not pending: the removal is kept as a
    // decision made by hand.
    EXPECT_EQ(syncState(store, root), SyncState::user);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Remove Sync");

    studio.undoManager.undo();
    EXPECT_EQ(syncsIn(store, project).size(), 3u);
    EXPECT_EQ(syncState(store, root), SyncState::pending);

    // One member of a pair leaving ends the group.
    removeSync(studio, {shorter, longer});
    // Both members leave the group of three, and the root's own row goes with them, since a lone
    // reference is no group.
    EXPECT_EQ(syncsIn(store, project).size(), 0u);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Remove Syncs");
    // An empty list changes nothing, and the name of the last undo step stays.
    removeSync(studio, {});
    EXPECT_EQ(studio.undoManager.undoActionName(), "Remove Syncs");
}

TEST_F(SyncCommandsTest, UndoAndRedoLeaveTheLoadedSearchIndexAsItIs) {
    const ClipID a = addCamera("A.mov", 10);
    const ClipID b = addCamera("B.mov", 10);
    loadIndex(studio, std::vector{project});
    setSync(studio, b, a, 2, 1);
    removeSync(studio, {a});
    ASSERT_FALSE(indexLoader(studio).stale);
    const std::int64_t generation = indexGeneration(studio);
    // Two commands were run, so two undos and two redos walk the whole history and end where it
    // began, with both syncs removed.
    for (const auto step : {undoStep, undoStep, redoStep, redoStep}) {
        ASSERT_TRUE(step(studio));
        EXPECT_FALSE(indexLoader(studio).stale) << "no reload for what the index does not hold";
    }
    EXPECT_EQ(syncsIn(store, project).size(), 0u);
    // Each of the four steps raises the generation by one, although none makes the index stale.
    EXPECT_EQ(indexGeneration(studio), generation + 4) << "the windows are told all the same";
}

TEST_F(SyncCommandsTest, AnglesFindTheSameMomentOnTheOtherCameras) {
    const ClipID wide = addCamera("W.mov", 60);
    const ClipID close = addCamera("C.mov", 60);
    const ClipID sound = addCamera("S.wav", 60, MediaKind::audio);
    setSyncs(store, {ClipSync::reference(wide),
                     {close, wide, 10, 1, 1, automatic, audio},
                     {sound, wide, 0, 1, 1, automatic, audio}});
    // All the shots get the same picture, so it cannot decide which one is found; only time can.
    std::vector<float> picture(StudioStore::vectorValues, 0.0f);
    picture[0] = 1;
    const std::vector<Shot> wideShots = replaceShots(store, wide, {{{20, 30}, 25, picture}});
    const std::vector<Shot> closeShots = replaceShots(store, close, {{{0, 12}, 6, picture}, {{12, 40}, 20, picture}});

    const std::vector<Angle> found = angles(studio, wideShots[0].id);
    // The sound recorder is in the group as well but gives no angle.
    ASSERT_EQ(found.size(), 1u);
    // The wide shot covers 20..30, and the close camera starts 10 s later, so the same moment is
    // 10..20 on its clock. The middle, 15, falls in the shot 12..40.
    EXPECT_EQ(found[0].shot, closeShots[1]);
    EXPECT_EQ(found[0].clip.id, close);
    // The range is the whole mapped moment, not cut to the shot, which starts only at 12.
    EXPECT_EQ(found[0].range, (TimeRange{10, 20}));
    EXPECT_TRUE(angles(studio, ShotID(999)).empty());
}

TEST(RangeContainingMidpointTest, PicksTheShotHoldingTheMiddleElseTheLargestOverlap) {
    const std::vector<Shot> shots{{ShotID(1), ClipID(1), {0, 10}, 5, false},
                                  {ShotID(2), ClipID(1), {10, 20}, 15, false},
                                  {ShotID(3), ClipID(1), {30, 40}, 35, false}};
    struct Case {
        TimeRange range;
        std::optional<std::int64_t> shot;
    };
    // 5..15 has its middle at 10, where one shot ends and the next begins; the start counts as
    // inside, the end does not. 19..31 has its middle, 25, in the gap and overlaps two shots by 1
    // s each, so the earlier wins. 20..30 only touches its neighbours, and touching is no overlap.
    for (const Case& c : {Case{{5, 15}, 2}, Case{{0, 4}, 1}, Case{{19, 31}, 2}, Case{{22, 28}, std::nullopt},
                          Case{{20, 30}, std::nullopt}}) {
        const std::optional<Shot> picked = rangeContainingMidpoint(shots, c.range);
        ASSERT_EQ(picked.has_value(), c.shot.has_value()) << c.range.start;
        if (picked) {
            EXPECT_EQ(picked->id.raw, *c.shot) << c.range.start;
        }
    }
}

TEST_F(SyncCommandsTest, SyncClipsPassesEachProjectOnce) {
    const ClipID a = addCamera("A.mov", 10);
    const ProjectID other = createProject(store, "Other", {}, true).id;
    const ClipID b = addCamera("B.mov", 10, MediaKind::video, other);
    // Projects come in the order their clips are first named, so b's is first. The unknown clip is
    // skipped, and the second b adds no further pass.
    const std::vector<SyncPass> passes = syncClips(studio, std::vector<ClipID>{b, ClipID(999), a, b});
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].project, other);
    EXPECT_EQ(passes[1].project, project);
    // An empty list means no clips, whereas nullopt means no restriction and reaches both
    // projects.
    EXPECT_TRUE(syncClips(studio, std::vector<ClipID>{}).empty());
    EXPECT_EQ(syncClips(studio, std::nullopt).size(), 2u);
}

TEST_F(SyncCommandsTest, LoadSyncsReplacesOnlyTheLoadedRows) {
    const ClipID a = addCamera("A.mov", 10);
    const ClipID b = addCamera("B.mov", 10);
    // This row is only in memory. Loading merges the two stored rows beside it, giving three, and
    // must not clear the map.
    studio.sync.syncByClip[ClipID(777)] = ClipSync::reference(ClipID(777));
    setSyncs(store, {ClipSync::reference(a), {b, a, 1, 1, 1, automatic, audio}});
    loadSyncs(studio, project);
    EXPECT_EQ(studio.sync.syncByClip.size(), 3u);
    EXPECT_EQ(studio.sync.syncByClip.at(b).offset, 1);
}

} // namespace
} // namespace tarnix
