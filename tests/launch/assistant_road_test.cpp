#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "indexing_launch.h"
#include "platform/audio_fixture.h"
#include "serve/assistant_fixture.h"
#include "support/default_locale.h"
#include "support/logs.h"

namespace tarnix::testing {
namespace {

// A short movie whose sound track is the words spoken by espeak-ng.
std::filesystem::path makeSpokenMovie(const std::filesystem::path& folder, const std::string& words) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path speech = folder / "speech.caf";
    EXPECT_TRUE(makeSpeech(speech, words, 0.5));
    const std::filesystem::path movie = folder / "A001.mp4";
    const std::string command =
        format("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=s=160x90:r=25:d=4 -i '%s' -shortest "
               "-c:v mpeg4 -c:a aac '%s'",
               sourceWav(speech).c_str(), movie.c_str());
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // Only the movie is footage.
    std::filesystem::remove(speech);
    std::filesystem::remove(sourceWav(speech));
    std::filesystem::remove(folder / "speech.spoken.wav");
    return movie;
}

TEST(AssistantRoad, FollowsIndexingToTheEndAndFindsAShotByASpokenWord) {
    quietLogs();
    DefaultLocale english("en_US");
    IndexingLaunch composition(true);
    Assistant assistant{composition.adapters()};
    ASSERT_TRUE(assistant.rpc("initialize")["result"].contains("serverInfo"));

    const std::int64_t project = assistant.tool("create_project", {{"name", "Harbour"}})["id"];
    const auto card = assistant.server.service.dir / "card";
    makeSpokenMovie(card, "hello and welcome to the harbour");
    const nlohmann::json added = assistant.tool("add_media", {{"project", project}, {"paths", {card.string()}}});
    ASSERT_EQ(added["added"], 1) << added;
    const std::int64_t clip = added["clips"][0];

    const nlohmann::json indexed = assistant.untilIndexed(project, std::chrono::seconds(180));
    ASSERT_EQ(indexed["counts"]["indexed"], 1) << indexed;
    const nlohmann::json& row = indexed["clips"][0];
    EXPECT_EQ(row["pictures"], "done");
    EXPECT_EQ(row["speech"], "done");
    EXPECT_EQ(row["group"], "indexed");
    // The stages' pumps end a moment after the last of them lets go of the clip.
    const nlohmann::json status = assistant.until("status", nlohmann::json::object(), [](const nlohmann::json& answer) {
        return answer["indexing"]["stage"] == "idle";
    });
    EXPECT_EQ(status["indexing"]["stage"], "idle");

    const nlohmann::json said = assistant.tool("transcript", {{"clip", clip}});
    ASSERT_FALSE(said["segments"].empty()) << said;
    ASSERT_FALSE(said["segments"][0]["words"].empty()) << said;
    const std::string word = said["segments"][0]["words"][0]["text"];

    const nlohmann::json found = assistant.tool("search", {{"query", word}, {"project", project}});
    ASSERT_FALSE(found["results"].empty()) << word << ": " << found;
    EXPECT_EQ(found["results"][0]["clipID"], clip);
}

} // namespace
} // namespace tarnix::testing
