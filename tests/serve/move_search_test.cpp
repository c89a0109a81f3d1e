/*
 * Stores two shots of one clip with different movement attributes and searches for them by move:
 * words through the server's JSON-RPC interface. The shots must exist before their attributes can
 * be written, since the attributes are keyed by the ids that replaceShots returns.
 */
#include <gtest/gtest.h>

#include "serve_fixture.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shot_text.h"
#include "store/shots.h"

namespace tarnix::testing {
namespace {

// The camera-move words come from what the movement backfill stores with
// each shot, and an assistant searches them like any other attribute.
TEST(MoveSearch, MovePanFindsThePanningShotOverTheServer) {
    quietLogs();
    ServerFixture server;
    StudioStore& store = *server.service.store;
    const ProjectID project = createProject(store, "Shoot", {}, true).id;
    const ClipID clip = addClip(store, project, "/footage/pan.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    // Both shots get the same vector, so likeness can't tell them apart and only the attributes
    // can.
    const std::vector<Shot> shots = replaceShots(store, clip,
                                                 {{{0, 4}, 0, std::vector<float>(StudioStore::vectorValues, 0.5f)},
                                                  {{4, 8}, 4, std::vector<float>(StudioStore::vectorValues, 0.5f)}});
    setIndexState(store, clip, IndexState::indexed, std::nullopt);
    // The pan of 0.2 against 0 is what parts the shots. Both have moved at 1 and the same shake,
    // so neither of those makes a shot panning or locked.
    const std::map<std::string, double> panning{{"pan", 0.2},      {"tilt", 0},        {"zoom", 0},
                                                {"shake", 0.001},  {"move_steps", 20}, {"pan_agree", 1},
                                                {"tilt_agree", 0}, {"zoom_agree", 0},  {"moved", 1}};
    const std::map<std::string, double> locked{{"pan", 0},       {"tilt", 0},        {"zoom", 0},
                                               {"shake", 0.001}, {"move_steps", 20}, {"moved", 1}};
    writeAttributesOfShots(store, {{shots[0].id, panning, {}}, {shots[1].id, locked, {}}});

    // Each search is kept to the project, and a tool error fails with the whole reply printed.
    const auto search = [&](const std::string& query) {
        const auto reply =
            server.rpc({{"jsonrpc", "2.0"},
                        {"id", 1},
                        {"method", "tools/call"},
                        {"params", {{"name", "search"}, {"arguments", {{"query", query}, {"project", project.raw}}}}}});
        EXPECT_EQ(reply["result"]["isError"], false) << reply;
        std::vector<std::int64_t> found;
        for (const auto& hit : reply["result"]["structuredContent"]["results"]) found.push_back(hit["shot"]);
        return found;
    };
    EXPECT_EQ(search("move:pan"), std::vector<std::int64_t>{shots[0].id.raw});
    EXPECT_EQ(search("move:locked"), std::vector<std::int64_t>{shots[1].id.raw});
    // Tilt is 0 on both shots, and a search that finds nothing answers an empty list, not an
    // error.
    EXPECT_TRUE(search("move:tilt").empty());
}

} // namespace
} // namespace tarnix::testing
