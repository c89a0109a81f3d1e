/*
 * Calls the tools for drives, shoots and published projects by name with JSON arguments, and
 * checks their answers or refusal texts. A FootageService owns the studio and its store; the tests
 * put rows straight into the store or files into a temporary folder, call a tool, then compare the
 * answer or read the store again. The fixture makes one project first, so that project takes the
 * first id and is included when a test counts projects. The last test compares processor time as
 * well, and depends on the tool running on the calling thread.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "domain/base/text.h"
#include "serve/mcp_tools.h"
#include "serve_fixture.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/volumes.h"
#include "support/footage_fixture.h"
#include "support/temp_dir.h"

namespace tarnix::testing {
namespace {

// The members initialise from top to bottom: studio and store refer into footage, and project is
// created through store, so their order must stay as it is.
struct ArchiveToolsTest : ::testing::Test, ToolCalls<ArchiveToolsTest> {
    void SetUp() override { quietLogs(); }

    FootageService footage;
    Studio& studio = footage.studio();
    StudioStore& store = footage.store();
    ProjectID project = createProject(store, "Shoot", {}, false).id;

    // A drive holding failed clips only, which never need it again.
    void driveOfReadyClips(const std::string& uuid, const std::string& name, const std::string& mount,
                           std::int64_t clips) {
        // Date{0} is the time of the sighting, which is why lastSeen reads 1970-01-01T00:00:00Z in
        // the test below. The clips are 3 bytes apiece, so two of them add up to bytes 6.
        const VolumeID id = noteVolume(store, VolumeIdentity{uuid, name, mount, std::nullopt, true}, Date{0}).id;
        for (std::int64_t i = 0; i < clips; ++i) {
            const Clip made =
                *addClip(store, project, mount + "/c" + std::to_string(i) + ".mov", std::nullopt, MediaKind::video, 3);
            setClipVolumes(store, {{made.id, id}});
            setIndexState(store, made.id, IndexState::failed, "unreadable");
        }
    }
};

TEST_F(ArchiveToolsTest, DrivesAnswerReadinessWithoutTheStartupDisk) {
    driveOfReadyClips("root-uuid", "Startup Disk", "/", 1);
    driveOfReadyClips("uuid-away", "Away", "/media/x/Away", 2);

    const nlohmann::json listed = call("drives")["drives"];
    ASSERT_EQ(listed.size(), 2u);
    // The away drive comes first although it was noted second, and the startup disk follows it.
    const nlohmann::json& away = listed[0];
    // The complete set of keys is compared, so a field added to the answer or dropped from it
    // fails here. Sorting keeps the order of the keys out of the comparison.
    std::vector<std::string> keys;
    for (const auto& [key, value] : away.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"bytes", "clips", "connected", "id", "lastSeen", "local", "name",
                                              "projects", "readyToUnplug", "unready"}));
    EXPECT_EQ(away["name"], "Away");
    EXPECT_EQ(away["connected"], false);
    EXPECT_EQ(away["lastSeen"], "1970-01-01T00:00:00Z");
    EXPECT_EQ(away["projects"], nlohmann::json::array({project.raw}));
    EXPECT_EQ(away["clips"], 2);
    EXPECT_EQ(away["bytes"], 6);
    EXPECT_EQ(away["unready"], 0);
    EXPECT_EQ(away["readyToUnplug"], true);

    // Nothing on this disk is unready, just as on the other drive, yet readyToUnplug is false,
    // because it is the disk mounted at /.
    const nlohmann::json& startup = listed[1];
    EXPECT_EQ(startup["connected"], true);
    EXPECT_EQ(startup["unready"], 0);
    EXPECT_EQ(startup["readyToUnplug"], false);
}

TEST_F(ArchiveToolsTest, ArgumentsAreRefusedBeforeAnyCommandRuns) {
    const std::string shoots = "shoots is required and must be a non-empty array of {name, paths}";
    // One call is bounded in shoots and in files, whatever the files are.
    const nlohmann::json shoot = {{"name", "Day"}, {"paths", {"/a.mov"}}};
    // Both lists pass their limit by one: 10001 shoots against 10000, and 1 + 100000 files against
    // 100000. Neither shoot of the second list is over the file limit alone, so the files have to
    // be summed over the whole call.
    const nlohmann::json tooManyShoots = nlohmann::json::array_t(10'001, shoot);
    const nlohmann::json tooManyFiles = {shoot,
                                         {{"name", "Card"}, {"paths", nlohmann::json::array_t(100'000, "/b.mov")}}};
    struct Case {
        const char* tool;
        nlohmann::json arguments;
        std::string refusal;
    };
    const Case cases[] = {
        {"add_projects", {{"shoots", nlohmann::json::array()}}, shoots},
        {"add_projects", nlohmann::json::object(), shoots},
        {"add_projects", {{"shoots", {"Wedding"}}}, shoots},
        {"add_projects",
         {{"shoots", {{{"name", "A"}, {"paths", {"/a.mov"}}}, {{"name", "B"}, {"paths", nlohmann::json::array()}}}}},
         "paths is required and must be a non-empty array of strings"},
        {"add_projects", {{"shoots", {{{"paths", {"/a.mov"}}}}}}, "name is required and must be a non-empty string"},
        {"set_project_folder", {{"path", "/x"}}, "following is required and must be a boolean"},
        {"set_project_folder", {{"following", "yes"}, {"project", 1}}, "following is required and must be a boolean"},
        {"propose_projects", nlohmann::json::object(), "path is required and must be a non-empty string"},
        {"add_projects", {{"shoots", tooManyShoots}}, "Add at most 10000 shoots in one call."},
        {"add_projects", {{"shoots", tooManyFiles}}, "Add at most 100000 files in one call."},
    };
    // The largest arguments hold 100001 paths, so a failure prints no more than the first 200
    // characters of them.
    for (const Case& c : cases) EXPECT_EQ(refusal(c.tool, c.arguments), c.refusal) << c.arguments.dump().substr(0, 200);
    // The one project is the fixture's. The case with a valid shoot A and a shoot B without paths
    // matters here: A must not be added before B is refused.
    EXPECT_EQ(projects(store).size(), 1u); // no shoot was added
}

TEST_F(ArchiveToolsTest, ProposesAddsAndPublishesThroughTheTools) {
    TempDir drive;
    writeFile(drive / "Trip" / "a.mov");
    writeFile(drive / "Trip" / "b.R3D");
    const nlohmann::json proposal = call("propose_projects", {{"path", (drive / "Trip").string()}});
    ASSERT_EQ(proposal["shoots"].size(), 1u);
    const nlohmann::json& shoot = proposal["shoots"][0];
    EXPECT_EQ(shoot["name"], "Trip");
    EXPECT_EQ(shoot["paths"], nlohmann::json::array({(drive / "Trip" / "a.mov").string()}));
    // The size covers a.mov alone. b.R3D is left out of paths and bytes, and is counted in skipped
    // under its extension in lower case.
    EXPECT_EQ(shoot["bytes"], 1);
    EXPECT_TRUE(shoot["start"].is_string());
    EXPECT_TRUE(shoot["alreadyIn"].is_null());
    EXPECT_EQ(proposal["skipped"], (nlohmann::json{{"r3d", 1}}));
    EXPECT_EQ(proposal["studioBytesNeeded"], 0);

    const nlohmann::json added =
        call("add_projects", {{"shoots", {{{"name", "Trip"}, {"paths", {(drive / "Trip" / "a.mov").string()}}}}}});
    ASSERT_EQ(added["projects"].size(), 1u);
    EXPECT_EQ(added["projects"][0]["name"], "Trip");
    const std::int64_t trip = added["projects"][0]["id"];

    // includingFaces is a string here, not a boolean, and the call still succeeds, whereas
    // set_project_folder refuses the same "yes" for following.
    const nlohmann::json published =
        call("publish_project", {{"project", trip}, {"folder", (drive / "Trip").string()}, {"includingFaces", "yes"}});
    EXPECT_EQ(published["path"], (drive / "Trip" / "Trip.tarnixproject").string());
    EXPECT_EQ(call("package_updates"), (nlohmann::json{{"updates", nlohmann::json::array()}}));
    EXPECT_EQ(call("update_project", {{"project", trip}}), (nlohmann::json{{"added", 0}}));
    EXPECT_EQ(call("set_project_folder", {{"following", false}, {"project", trip}, {"path", drive.path().string()}}),
              MCPTools::ok());
}

// Shoots that all name one file cost no more than as many shoots of files
// of their own: the file's namesakes on other drives are looked for once,
// not once a shoot, which made the cost grow with the square of the shoots.
// Processor time of this thread, where the tool runs, so other work on the
// machine does not count.
TEST_F(ArchiveToolsTest, ShootsNamingOneFileCostNoMoreThanShootsOfFilesOfTheirOwn) {
    constexpr int count = 3'000;
    const TempDir dir;
    const auto processorSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    const auto adding = [&](bool oneFile) {
        nlohmann::json shoots = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            const std::filesystem::path file = dir.path() / (oneFile ? std::string("One.mov") : format("C%d.mov", i));
            // The files are written before the clock is first read, so making 3000 of them is not
            // charged to the run. With oneFile the check finds One.mov from the second shoot on
            // and leaves it as it is.
            if (!std::filesystem::exists(file)) std::ofstream(file) << "tiny";
            shoots.push_back({{"name", format("Shoot %d", i)}, {"paths", {file.string()}}});
        }
        const double start = processorSeconds();
        EXPECT_EQ(call("add_projects", {{"shoots", shoots}})["projects"].size(), std::size_t(count));
        return processorSeconds() - start;
    };
    const double ownFiles = adding(false);
    const double oneFile = adding(true);
    // A ratio of two runs, not a number of seconds, so the speed of the machine largely cancels
    // out.
    EXPECT_LT(oneFile, 3 * ownFiles) << oneFile << " s against " << ownFiles << " s";
    // Ids run on from the fixture's project, which is 1: the first run takes 2 to 3001 and the
    // second 3002 to 6001. So 2 * 3000 + 1 is the last shoot of the one-file run, and it must hold
    // its clip although the other 2999 shoots name the same file.
    EXPECT_EQ(clipsIn(store, ProjectID{2 * count + 1}).size(), 1u);
}

} // namespace
} // namespace tarnix::testing
