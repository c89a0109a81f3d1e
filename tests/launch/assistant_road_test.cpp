/*
 * Takes footage from a movie file to a search result through the assistant's tools, with the
 * indexing stages of IndexingLaunch in between. Both tests make their own movies, create a
 * project, add the folder that holds them and wait until indexing has ended before they search.
 * One finds a clip by a word spoken in it, the other by a word drawn on its picture. The movies
 * are made during the run, so the tools that make them must be on the machine.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "indexing_launch.h"
#include "platform/audio_fixture.h"
#include "platform/media_fixture.h"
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
    // -shortest ends the movie with the shorter track, so it lasts at most the 4 seconds of test
    // picture and words spoken later are lost. The paths stand in single quotes in the shell
    // command and so must hold none themselves.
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
    // Set first, so that what is made after it starts under en_US, the language of the spoken
    // words.
    DefaultLocale english("en_US");
    // Declared before the assistant and so destroyed after it, which keeps the adapters' source
    // alive for as long as the assistant uses them.
    IndexingLaunch composition(true);
    Assistant assistant{composition.adapters()};
    ASSERT_TRUE(assistant.rpc("initialize")["result"].contains("serverInfo"));

    const std::int64_t project = assistant.tool("create_project", {{"name", "Harbour"}})["id"];
    const auto card = assistant.server.service.dir / "card";
    makeSpokenMovie(card, "hello and welcome to the harbour");
    // The folder is passed, not the file, so the count of 1 also shows that nothing but the movie
    // in it was taken as footage.
    const nlohmann::json added = assistant.tool("add_media", {{"project", project}, {"paths", {card.string()}}});
    ASSERT_EQ(added["added"], 1) << added;
    const std::int64_t clip = added["clips"][0];

    const nlohmann::json indexed = assistant.untilIndexed(project, std::chrono::seconds(180));
    // Ends the test with the whole answer printed, before the first clip's row is read.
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
    // The word comes from the transcript, not from the sentence given to the speech maker, so the
    // test still holds if a word was heard differently. What it shows is that search finds what
    // the transcript contains.
    const std::string word = said["segments"][0]["words"][0]["text"];

    const nlohmann::json found = assistant.tool("search", {{"query", word}, {"project", project}});
    ASSERT_FALSE(found["results"].empty()) << word << ": " << found;
    EXPECT_EQ(found["results"][0]["clipID"], clip);
}

// A title in white letters with a dark border on an orange ground, as
// titles over footage are drawn, and a plain orange clip beside it.
TEST(AssistantRoad, FindsAShotByAWordOnScreen) {
    quietLogs();
    IndexingLaunch composition;
    Assistant assistant{composition.adapters()};
    const std::int64_t project = assistant.tool("create_project", {{"name", "Harbour"}})["id"];
    const auto card = assistant.server.service.dir / "card";
    std::filesystem::create_directories(card);
    // Both clips are made from this one source with the same encoding, so the title is the only
    // difference between them.
    const std::string orange = "-f lavfi -i color=0xFF8C00:s=1280x720:r=25:d=2 ";
    // (w-tw)/2 and (h-th)/2 centre the text in the 1280 by 720 frame. The font is named by its
    // path, which has to exist on the machine.
    makeMedia(card / "TITLE.mp4",
              orange + "-vf \"drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:text='SUNSET':"
                       "fontsize=100:fontcolor=white:borderw=4:bordercolor=0x202020:x=(w-tw)/2:y=(h-th)/2\" "
                       "-c:v mpeg4 -q:v 3");
    makeMedia(card / "PLAIN.mp4", orange + "-c:v mpeg4 -q:v 3");
    const nlohmann::json added = assistant.tool("add_media", {{"project", project}, {"paths", {card.string()}}});
    ASSERT_EQ(added["added"], 2) << added;
    const nlohmann::json indexed = assistant.untilIndexed(project, std::chrono::seconds(180));
    // Both must be indexed before the search; otherwise PLAIN.mp4 could stay out of the results
    // merely because it had not been read yet.
    ASSERT_EQ(indexed["counts"]["indexed"], 2) << indexed;

    // The word read, and the filter for shots that show text.
    for (const std::string query : {"sunset", "text:yes"}) {
        const nlohmann::json found = assistant.tool("search", {{"query", query}, {"project", project}});
        // Exactly one result: the word is drawn in capitals and asked for in small letters, and
        // PLAIN.mp4 must match neither query.
        ASSERT_EQ(found["results"].size(), 1u) << query << ": " << found;
        EXPECT_EQ(found["results"][0]["clip"], "TITLE.mp4") << query;
    }
}

} // namespace
} // namespace tarnix::testing
