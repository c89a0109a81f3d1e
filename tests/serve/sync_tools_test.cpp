/*
 * Syncs clips and reads the results back through the tools, with the store as a second witness.
 * The sync_clips tests also wait for the service's queue and read the recorded timing, whose
 * detail tells which clips were asked for. The set_sync and angles tests work on sync rows, made
 * through the tool or written straight to the store. Ids are handed out in the order of creation,
 * which one test relies on when it names clips by number.
 */
#include <gtest/gtest.h>

#include "serve/mcp_tools.h"
#include "serve_fixture.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/sync.h"
#include "store/usage.h"

namespace tarnix::testing {
namespace {

// Clips of one project, synced and read through the tools.
struct SyncToolsTest : ::testing::Test, ToolCalls<SyncToolsTest> {
    void SetUp() override { quietLogs(); }

    // Declared first because studio and store refer into it, and project is created through store
    // as the fixture is built.
    ServerFixture server;
    Studio& studio = server.service.studio;
    StudioStore& store = *server.service.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;

    // Adds a clip and fills in its probe values, 60 seconds long among them, by hand. No file is
    // written at the path.
    ClipID addCamera(const std::string& name) {
        const ClipID id = tarnix::addClip(store, project, "/shoot/" + name, std::nullopt, MediaKind::video, 1)->id;
        updateClipProbe(store, id, 60, 25, 1920, 1080, MediaKind::video, false, std::nullopt, std::nullopt);
        return id;
    }

    // Drains the queue first so that pending work is done before the timing is read. A missing
    // timing gives "no run", which keeps it apart from a run recorded without a detail, returned
    // as nullopt.
    std::optional<std::string> lastSyncClipsDetail() {
        server.service.queue.drain();
        const auto timings = recentTimings(store, "sync_clips", 1);
        if (timings.empty()) return "no run";
        return timings[0].detail;
    }
};

TEST_F(SyncToolsTest, SyncClipsReadsTheClipListLeniently) {
    const ClipID a = addCamera("A.mov");
    struct Case {
        nlohmann::json arguments;
        std::optional<std::string> detail;
        std::size_t projects;
    };
    // A missing list and null both mean every clip, so the project is passed and no detail is
    // recorded. An empty list means no clips: 0 projects, though the run is still recorded. A
    // repeated id counts twice in the detail but gives one project.
    const Case cases[] = {
        {nlohmann::json::object(), std::nullopt, 1},
        {{{"clips", nlohmann::json::array()}}, "clips=0", 0},
        {{{"clips", {a.raw, a.raw}}}, "clips=2", 1},
        {{{"clips", nullptr}}, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        const nlohmann::json answer = call("sync_clips", c.arguments);
        // Stops at the first wrong count, and prints the arguments to tell which case it was.
        ASSERT_EQ(answer["projects"].size(), c.projects) << c.arguments.dump();
        EXPECT_EQ(lastSyncClipsDetail(), c.detail) << c.arguments.dump();
    }
    const nlohmann::json pass = call("sync_clips", nlohmann::json::object())["projects"][0];
    EXPECT_EQ(pass["project"], project.raw);
    for (const char* key : {"clips", "groups", "synced", "byTimecode", "failed", "busy", "seconds"})
        EXPECT_TRUE(pass.contains(key)) << key;
    EXPECT_FALSE(pass.contains("pairs"));
}

TEST_F(SyncToolsTest, SyncClipsPassesClipsThreeAndFour) {
    // Clips 1 and 2 lie in a project of their own, so only the pass asked
    // for clips 3 and 4 touches them.
    const ProjectID other = createProject(store, "Other", {}, true).id;
    for (const char* name : {"A.mov", "B.mov"})
        tarnix::addClip(store, other, std::string("/other/") + name, std::nullopt, MediaKind::video, 1);
    // These two become clips 3 and 4, since A and B were added just before; the literal ids below
    // depend on it.
    for (const char* name : {"C.mov", "D.mov"}) addCamera(name);
    const nlohmann::json passes = call("sync_clips", {{"clips", {3, 4}}})["projects"];
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0]["project"], project.raw);
    EXPECT_EQ(lastSyncClipsDetail(), "clips=2");
    EXPECT_EQ(syncState(store, ClipID(4)), SyncState::indexed);
    // Clip 1 belongs to the other project and must not have been touched.
    EXPECT_EQ(syncState(store, ClipID(1)), SyncState::pending);
}

TEST_F(SyncToolsTest, SetSyncReadsTheRateAndAnswersTheRow) {
    const ClipID a = addCamera("A.mov");
    const ClipID b = addCamera("B.mov");
    // Without a rate the row gets 1.0, and a sync set by hand has full confidence and is marked as
    // the user's.
    nlohmann::json row = call("set_sync", {{"clip", b.raw}, {"reference", a.raw}, {"offset", 2.5}});
    EXPECT_EQ(row, (nlohmann::json{{"clip", b.raw},
                                   {"reference", a.raw},
                                   {"offset", 2.5},
                                   {"rate", 1.0},
                                   {"confidence", 1.0},
                                   {"assigned", "user"},
                                   {"basis", "audio"}}));
    // A rate sent as text does not refuse the call.
    row = call("set_sync", {{"clip", b.raw}, {"reference", a.raw}, {"offset", 1}, {"rate", "1.0"}});
    EXPECT_EQ(row["rate"], 1.0);
    EXPECT_EQ(refusal("set_sync", {{"clip", a.raw}, {"reference", a.raw}, {"offset", 0}}),
              "a clip cannot be synced to itself");
    // Within 0.1% of 1 means 0.999 to 1.001, so 2 is far outside.
    EXPECT_EQ(refusal("set_sync", {{"clip", b.raw}, {"reference", a.raw}, {"offset", 0}, {"rate", 2}}),
              "rate 2.0 is not a camera clock; it must be within 0.1% of 1");

    const nlohmann::json listed = call("syncs", {{"project", project.raw}})["syncs"];
    // One pair was synced but two rows are listed: the reference clip has its own, marked auto.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["assigned"], "auto");
    EXPECT_EQ(listed[1]["assigned"], "user");

    // Removing b alone empties the list, so the reference's row goes once no clip is synced to it.
    EXPECT_EQ(call("remove_sync", {{"clips", {b.raw}}}), MCPTools::ok());
    EXPECT_TRUE(call("syncs", {{"project", project.raw}})["syncs"].empty());
}

TEST_F(SyncToolsTest, AnglesAnswerTheOtherCamerasStretch) {
    const ClipID wide = addCamera("W.mov");
    const ClipID close = addCamera("C.mov");
    // The second clip starts 10 seconds into the first, so a time in close is the time in wide
    // less 10.
    setSyncs(store, {ClipSync::reference(wide),
                     {close, wide, 10, 1, 1, ClipSync::Assigned::automatic, ClipSync::Basis::timecode}});
    std::vector<float> picture(StudioStore::vectorValues, 0.0f);
    picture[0] = 1;
    const ShotID asked = replaceShots(store, wide, {{{20, 30}, 25, picture}})[0].id;
    const ShotID other = replaceShots(store, close, {{{0, 40}, 20, picture}})[0].id;
    // The shot at 20 to 30 in wide falls at 10 to 20 in close, inside that clip's shot of 0 to 40.
    // The answer gives this matching stretch, not the whole other shot.
    EXPECT_EQ(call("angles", {{"shot", asked.raw}}),
              (nlohmann::json{
                  {"angles",
                   {{{"shot", other.raw}, {"clipID", close.raw}, {"clip", "C.mov"}, {"in", 10.0}, {"out", 20.0}}}}}));
    // Index 1 is the close camera's row, as the reference is listed first; it keeps the basis it
    // was stored with.
    EXPECT_EQ(call("syncs", {{"project", project.raw}})["syncs"][1]["basis"], "timecode");
    EXPECT_EQ(refusal("angles", {{"shot", 999}}), "the studio has no such shot");
}

} // namespace
} // namespace tarnix::testing
