#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "indexing_launch.h"
#include "platform/media_fixture.h"
#include "serve/assistant_fixture.h"
#include "support/logs.h"

namespace tarnix::testing {
namespace {

using namespace std::chrono_literals;

// Eight seconds of a blocky texture, wider than the picture: the camera
// pans across it at 40 pixels a second when `panning`, else stays put.
std::filesystem::path makeCameraClip(const std::filesystem::path& file, const std::filesystem::path& texture,
                                     bool panning) {
    std::filesystem::create_directories(file.parent_path());
    const std::string crop = panning ? "crop=640:360:x='t*40':y=0" : "crop=640:360:x=300:y=0";
    return makeMedia(file,
                     "-loop 1 -framerate 25 -i '" + texture.string() + "' -vf \"" + crop + "\" -t 8 -c:v mpeg4 -q:v 3");
}

// The clips whose shots an assistant's search found.
std::set<std::string> clipsFound(Assistant& assistant, const std::string& query, std::int64_t project) {
    const nlohmann::json found = assistant.tool("search", {{"query", query}, {"project", project}});
    std::set<std::string> clips;
    for (const auto& hit : found["results"]) clips.insert(hit["clip"].get<std::string>());
    return clips;
}

// The camera moves are read from the preview pictures once indexing is
// quiet, and an assistant finds them with the query words "move:".
TEST(AssistantRoad, FindsThePanningClipByItsCameraMove) {
    quietLogs();
    IndexingLaunch composition;
    Assistant assistant{composition.adapters()};
    const std::int64_t project = assistant.tool("create_project", {{"name", "Harbour"}})["id"];

    const std::filesystem::path texture = makeMedia(
        assistant.server.service.dir / "texture.png",
        "-f lavfi -i 'life=s=80x23:ratio=0.5:random_seed=7:life_color=#f0d080:death_color=#203060' -frames:v 1 "
        "-vf 'scale=1280:368:flags=neighbor,gblur=sigma=2'");
    const auto card = assistant.server.service.dir / "card";
    makeCameraClip(card / "PAN.mp4", texture, true);
    makeCameraClip(card / "LOCKED.mp4", texture, false);
    const nlohmann::json added = assistant.tool("add_media", {{"project", project}, {"paths", {card.string()}}});
    ASSERT_EQ(added["added"], 2) << added;
    const nlohmann::json indexed = assistant.untilIndexed(project, 180s);
    ASSERT_EQ(indexed["counts"]["indexed"], 2) << indexed;

    // Both clips' moves are read one after the other, and folded in.
    for (const std::string query : {"move:pan", "move:locked"}) {
        const nlohmann::json found = assistant.until(
            "search", {{"query", query}, {"project", project}},
            [](const nlohmann::json& answer) { return answer.is_object() && !answer["results"].empty(); }, 120s);
        ASSERT_FALSE(found["results"].empty()) << query << ": " << found;
    }
    EXPECT_EQ(clipsFound(assistant, "move:pan", project), std::set<std::string>{"PAN.mp4"});
    EXPECT_EQ(clipsFound(assistant, "move:locked", project), std::set<std::string>{"LOCKED.mp4"});
    EXPECT_TRUE(clipsFound(assistant, "move:tilt", project).empty());
}

} // namespace
} // namespace tarnix::testing
