/*
 * Drives the footage tools over two routes. The first tests send requests to an assistant's server
 * as a client would and wait while indexing works through a real mp4, with the decoding, embedding
 * and volumes replaced by fixed answers. The rest call the tools in-process on a studio whose
 * pumps stay still, so a clip keeps the state a test gave it. Those tests write clips, shots and
 * transcripts straight into the store that the tools read, then compare the JSON that comes back.
 * A refused call answers with a plain sentence instead of an object, and the exact wording is
 * checked.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "assistant_fixture.h"
#include "serve/mcp_tools.h"
#include "serve_fixture.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/transcripts.h"
#include "support/fake_media_source.h"
#include "support/footage_fixture.h"

namespace tarnix::testing {
namespace {

// Reads mp4 files as two seconds of one grey picture: the files are real,
// made with the ffmpeg command, but decoding them belongs to the platform.
class GreySource final : public testing::FakeMediaSource {
public:
    GreySource() : FakeMediaSource({"mp4"}) {}

    ClipProbe probe(const std::filesystem::path& file) const override {
        // A path with nothing behind it throws, so a missing file can't pass for a two-second
        // clip.
        if (!std::filesystem::exists(file))
            throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
        // The same length, rate and size that makeTestClip asks of ffmpeg; the duration comes back
        // as 2.0 in the clip list.
        return ClipProbe{.duration = 2, .fps = 25, .width = 64, .height = 36};
    }
    std::optional<DataEnd> frames(const std::filesystem::path&, const std::vector<double>& times, std::int64_t, double,
                                  const FrameSink& sink) const override {
        // Each time asked for gets a picture stamped with that very time, in the order given,
        // until the sink answers false. Times past the two seconds are not turned away.
        for (double time : times)
            if (!sink(SampledFrame{time, Picture(64, 36, 128, 128, 128)})) break;
        return std::nullopt;
    }
    Picture picture(const std::filesystem::path&, double, std::int64_t, std::stop_token) const override {
        return Picture(64, 36, 128, 128, 128);
    }
};

// Every picture and every text along the first axis.
class OneAxisEmbedder final : public Embedder {
public:
    // Has to agree with the length of what along() returns, so both take it from the store's
    // constant.
    std::int64_t dimension() const override { return StudioStore::vectorValues; }
    std::string name() const override { return "one axis"; }
    std::vector<float> embedPicture(const Picture&) const override { return along(); }
    std::vector<float> embedText(std::string_view) const override { return along(); }
    void warmUp(EmbedderTower) const override {}

private:
    // A unit vector: 1 in the first place, 0 in the others. The dot product of any picture with
    // any text is therefore 1 * 1 + 0 = 1, a perfect match, and no search result hangs on what a
    // model makes of a grey frame.
    static std::vector<float> along() {
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[0] = 1;
        return vector;
    }
};

// Keeps the plain adapters except for the three that the road from file to search result depends
// on.
StudioAdapters roadAdapters() {
    StudioAdapters adapters = plainAdapters();
    adapters.embedder = std::make_shared<OneAxisEmbedder>();
    adapters.media = std::make_shared<GreySource>();
    auto volumes = std::make_shared<FixedVolumes>();
    // The one entry is for "/", which every absolute path lies under, wherever the fixture puts
    // its directory.
    volumes->table = {volumeAt("/", "root-uuid")};
    adapters.volumes = volumes;
    return adapters;
}

std::filesystem::path makeTestClip(const std::filesystem::path& file) {
    // ffmpeg does not create missing directories, so this has to come before the command.
    std::filesystem::create_directories(file.parent_path());
    // -nostdin keeps ffmpeg from reading the test's own input, and -y overwrites a file already
    // there instead of asking.
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=s=64x36:r=25:d=2 "
                                "-c:v mpeg4 '" +
                                file.string() + "'";
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one. After a failure the path is still handed back, and the caller's
    // own checks fail in turn.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return file;
}

TEST(AssistantRoad, FindsTheShotsOfFootageItAddedOnceIndexed) {
    quietLogs();
    Assistant assistant{roadAdapters()};
    // An MCP session opens with initialize, so it goes ahead of the tool calls.
    ASSERT_TRUE(assistant.rpc("initialize")["result"].contains("serverInfo"));

    const nlohmann::json project = assistant.tool("create_project", {{"name", "Harbour"}});
    ASSERT_TRUE(project.is_object()) << project;
    EXPECT_EQ(project["name"], "Harbour");
    const std::int64_t id = project["id"];

    // Searched before the footage arrives, so that the index already holds
    // the project when its clip finishes.
    const nlohmann::json browse{{"query", "kind:video"}, {"project", id}};
    EXPECT_EQ(assistant.tool("search", browse)["matching"], 0);

    const auto card = assistant.server.service.dir / "card";
    const auto clip = makeTestClip(card / "A001.mp4");
    writeFile(card / "notes.txt");
    // The folder is given, not the file, so the tool has to find the clip in it. Both files must
    // be written by now.
    const nlohmann::json added = assistant.tool("add_media", {{"project", id}, {"paths", {card.string()}}});
    ASSERT_TRUE(added.is_object()) << added;
    // Of the two files on the card one is counted: notes.txt is neither added nor reported under
    // skipped.
    EXPECT_EQ(added["added"], 1);
    EXPECT_EQ(added["alreadyThere"], 0);
    EXPECT_EQ(added["skipped"], nlohmann::json::object());
    EXPECT_EQ(added["arriving"], true) << "the card was written just now";
    const std::int64_t clipID = added["clips"][0];

    // add_media answers before the clip is indexed, so the test waits here; the states checked
    // next are final ones.
    const nlohmann::json indexed = assistant.untilIndexed(id);
    ASSERT_EQ(indexed["counts"]["indexed"], 1) << indexed;
    EXPECT_EQ(indexed["clips"][0]["id"], clipID);
    EXPECT_EQ(indexed["clips"][0]["pictures"], "done");
    EXPECT_EQ(indexed["clips"][0]["claim"], "none");
    EXPECT_EQ(indexed["counts"]["secondsLeft"], 0.0);

    const nlohmann::json clips = assistant.tool("clips", {{"project", id}});
    ASSERT_EQ(clips["clips"].size(), 1u) << clips;
    // Comparing whole objects also catches a member too many or too few, not just a wrong value.
    EXPECT_EQ(clips["clips"][0], (nlohmann::json{{"id", clipID},
                                                 {"filename", "A001.mp4"},
                                                 {"path", clip.string()},
                                                 {"duration", 2.0},
                                                 {"kind", "video"},
                                                 {"indexState", "indexed"},
                                                 {"offline", false}}));
    // Adding the same folder again finds the clip by what is already in the project: 1 already
    // there.
    EXPECT_EQ(assistant.tool("add_media", {{"project", id}, {"paths", {card.string()}}})["alreadyThere"], 1);

    // Polled, because a clip reported as indexed need not be in the search index at that same
    // moment. The earlier answer of 0 is what makes a non-zero count mean something.
    const nlohmann::json found =
        assistant.until("search", browse, [](const nlohmann::json& answer) { return answer["matching"] != 0; });
    ASSERT_EQ(found["results"].size(), 1u) << found;
    EXPECT_EQ(found["results"][0]["clipID"], clipID);
    EXPECT_EQ(found["results"][0]["clip"], "A001.mp4");
}

TEST(AssistantRoad, RefusesArgumentsItCannotUse) {
    quietLogs();
    Assistant assistant{roadAdapters()};
    struct Case {
        std::string tool;
        nlohmann::json arguments;
        std::string refusal;
    };
    // An empty name is refused in the same words as a missing one. The third case is wrong twice,
    // with an unknown project and an empty path, and its answer shows that the project is checked
    // first.
    const Case cases[] = {
        {"create_project", {{"name", ""}}, "name is required and must be a non-empty string"},
        {"add_media", {{"paths", {"/footage"}}}, "project is required and must be an integer"},
        {"add_media", {{"project", 1}, {"paths", {""}}}, "There is no project 1."},
        {"clips", nlohmann::json::object(), "project is required and must be an integer"},
    };
    for (const Case& c : cases) EXPECT_EQ(assistant.tool(c.tool, c.arguments), c.refusal) << c.tool;
    EXPECT_EQ(assistant.tool("clips", {{"project", 999}}), "There is no project 999.");
}

// The tools called in-process, over a studio whose pumps stay still.
struct FootageToolsTest : ::testing::Test, ToolCalls<FootageToolsTest> {
    // Runs after the members below are built, so the studio and its project already exist by then.
    void SetUp() override { quietLogs(); }

    // Must stay the first member: members are built in the order declared, and the two references
    // and the project below all come out of this one.
    FootageService footage;
    Studio& studio = footage.studio();
    StudioStore& store = footage.store();
    const Project shoot = createProject(store, "Shoot", {}, true);
};

TEST_F(FootageToolsTest, AnIndexingClipHasEveryMemberWithNullsWhereAbsent) {
    // Nothing exists at this path, which puts the clip in the offline group although its pictures
    // and speech stay queued.
    const ClipID id = addClip(store, shoot.id, "/nowhere/A001.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    const nlohmann::json report = call("indexing");
    ASSERT_EQ(report["clips"].size(), 1u) << report;
    // The nulls are part of the check: a member left out would make the objects differ, so a
    // client can count on finding each name.
    EXPECT_EQ(report["clips"][0], (nlohmann::json{{"id", id.raw},
                                                  {"filename", "A001.mov"},
                                                  {"project", shoot.id.raw},
                                                  {"drive", nullptr},
                                                  {"duration", 0.0},
                                                  {"kind", "video"},
                                                  {"pictures", "queued"},
                                                  {"speech", "queued"},
                                                  {"faces", nullptr},
                                                  {"speakers", nullptr},
                                                  {"preview", nullptr},
                                                  {"group", "offline"},
                                                  {"position", nullptr},
                                                  {"claim", "none"},
                                                  {"checkpoint", nullptr},
                                                  {"decoded", nullptr},
                                                  {"reason", nullptr},
                                                  {"copying", false},
                                                  {"changed", nullptr}}));
    // A clip is counted under one heading: this one is offline, so queued is 0 even though its
    // stages say "queued".
    EXPECT_EQ(report["counts"], (nlohmann::json{{"clips", 1},
                                                {"indexed", 0},
                                                {"working", 0},
                                                {"queued", 0},
                                                {"offline", 1},
                                                {"failed", 0},
                                                {"secondsLeft", 0.0}}));
    // A clip waiting for its file to be copied says so.
    studio.indexer.withState([&](Indexer::State& state) {
        CopyWait wait;
        wait.clip = *clip(store, id);
        state.copying.emplace(id, wait);
    });
    // Asked again because the earlier report is a snapshot from before the wait was planted; the
    // checks that follow go back to that snapshot.
    EXPECT_EQ(call("indexing")["clips"][0]["copying"], true);
    EXPECT_EQ(report["progress"].size(), 15u);
    EXPECT_TRUE(report["progress"]["eta"].is_null());
    EXPECT_TRUE(report["progress"]["waiting"].is_null());
    EXPECT_EQ(report["paused"], false);
    EXPECT_EQ(report["facesEnabled"], false);
    // The project may be left out, as above, but a string is not read as a number: "1" is refused
    // rather than ignored.
    EXPECT_EQ(refusal("indexing", {{"project", "1"}}), "project is required and must be an integer");
    EXPECT_EQ(refusal("indexing", {{"project", shoot.id.raw + 1}}),
              "There is no project " + std::to_string(shoot.id.raw + 1) + ".");
}

TEST_F(FootageToolsTest, AnIdleStudioSaysSoAndPausingIsStored) {
    // Without the held pumps of the fixture's studio.
    StudioService idle;
    // Names its studio, where call() would use the fixture's.
    const nlohmann::json status = callTool("status", nlohmann::json::object(), idle.studio);
    // With no work the estimate is null, not 0, which tells "nothing to estimate" from "about to
    // finish".
    EXPECT_EQ(status["indexing"], (nlohmann::json{{"active", false},
                                                  {"done", 0},
                                                  {"total", 0},
                                                  {"stage", "idle"},
                                                  {"etaSeconds", nullptr},
                                                  {"failed", 0},
                                                  {"waiting", nullptr},
                                                  {"arriving", 0}}));
    EXPECT_EQ(status["undo"]["undoName"], "");
    EXPECT_EQ(status["dictation"], (nlohmann::json{{"available", false}, {"listening", false}}));

    // Back on the fixture's studio. Reading before and after the change shows that the new value
    // was kept and not merely acknowledged.
    EXPECT_EQ(call("indexing_paused"), (nlohmann::json{{"paused", false}}));
    EXPECT_EQ(call("set_indexing_paused", {{"paused", true}}), MCPTools::ok());
    EXPECT_EQ(call("indexing_paused"), (nlohmann::json{{"paused", true}}));
    EXPECT_EQ(refusal("set_indexing_paused", {{"paused", "yes"}}), "paused is required and must be a boolean");
}

TEST_F(FootageToolsTest, FailedClipsAreListedAndRetriedByTheNumbersGiven) {
    TempDir files;
    // Makes a clip that failed in both stages, over a real file. The states are written with SQL
    // because no indexing runs here to fail by itself.
    const auto failedClip = [&](const std::string& name) {
        const ClipID id =
            addClip(store, shoot.id, writeFile(files / name).string(), std::nullopt, MediaKind::video, std::nullopt)
                ->id;
        store.connection()->run("UPDATE clip SET index_state = 'failed', audio_state = 'failed',"
                                " index_error = 'decode' WHERE id = ?",
                                {id});
        return id;
    };
    const ClipID first = failedClip("a.mov");
    const ClipID second = failedClip("b.mov");

    const nlohmann::json listed = call("failed_clips", {{"project", shoot.id.raw}});
    ASSERT_EQ(listed["clips"].size(), 2u) << listed;
    // Both states set above come back as the stages "visual" and "audio", and the stored 'decode'
    // as a sentence naming the file.
    EXPECT_EQ(listed["clips"][0], (nlohmann::json{{"id", first.raw},
                                                  {"filename", "a.mov"},
                                                  {"path", (files / "a.mov").string()},
                                                  {"stages", {"visual", "audio"}},
                                                  {"reason", "Tarnix couldn't read a.mov."}}));
    EXPECT_EQ(refusal("failed_clips", {{"project", "1"}}), "project is required and must be an integer");
    EXPECT_EQ(refusal("failed_clips", {{"project", shoot.id.raw + 1}}),
              "There is no project " + std::to_string(shoot.id.raw + 1) + ".");

    // An empty list means no clips, unlike a missing list, which further down means all of them.
    EXPECT_EQ(call("retry_failed", {{"clips", nlohmann::json::array()}}), (nlohmann::json{{"queued", 0}}));
    // Three lists that must be refused whole: a name beside a valid id, a fraction, and a bare
    // word. With an id of 2 the fraction is 2.7, which must not be cut down to clip 2.
    for (const nlohmann::json& clips : {nlohmann::json{"a.mov", second.raw},
                                        nlohmann::json{static_cast<double>(second.raw) + 0.7}, nlohmann::json("all")})
        EXPECT_NE(refusal("retry_failed", {{"clips", clips}}), "") << clips;
    // Had the mixed list above queued its valid half, this would not still find the clip to retry.
    // One of the two failed clips is left afterwards, so the call without a list queues 1, not 2.
    EXPECT_EQ(call("retry_failed", {{"clips", {second.raw}}}), (nlohmann::json{{"queued", 1}}));
    EXPECT_EQ(call("failed_clips")["clips"].size(), 1u);
    EXPECT_EQ(call("retry_failed"), (nlohmann::json{{"queued", 1}})) << "no list is every clip";
    EXPECT_EQ(call("failed_clips")["clips"], nlohmann::json::array());
}

TEST_F(FootageToolsTest, ATranscriptIsReadByClipOrByOneOfItsShots) {
    const ClipID id = addClip(store, shoot.id, "/card/A.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
    // One shot from 0 to 4 seconds, which holds the whole segment spoken from 0.5 to 1.5. The
    // vector's values play no part in the transcript.
    const Shot shot =
        replaceShots(store, id, {{{0, 4}, 0, std::vector<float>(StudioStore::vectorValues, 0.5f)}}).front();
    TranscriptSegment said;
    said.clipID = id;
    said.range = {0.5, 1.5};
    said.text = "hello there";
    // Halves and whole numbers are exact in binary, so the times can be compared for equality
    // after a trip through the store.
    said.words = {{{0.5, 1.0}, "hello"}, {{1.0, 1.5}, "there"}};
    replaceTranscript(store, id, {said}, {});
    const nlohmann::json expected{
        {"clip", id.raw},
        {"segments",
         {{{"start", 0.5},
           {"end", 1.5},
           {"text", "hello there"},
           {"words",
            {{{"start", 0.5}, {"end", 1.0}, {"text", "hello"}}, {{"start", 1.0}, {"end", 1.5}, {"text", "there"}}}}}}}};
    EXPECT_EQ(call("transcript", {{"clip", id.raw}}), expected);
    // Asked by shot, the answer still names the clip, so it equals the one asked by clip.
    EXPECT_EQ(call("transcript", {{"shot", shot.id.raw}}), expected);
    EXPECT_EQ(refusal("transcript", {{"clip", 999}}), "There is no clip 999.");
    EXPECT_EQ(refusal("transcript", {{"shot", 999}}), "the studio has no such shot");
    EXPECT_EQ(refusal("transcript", nlohmann::json::object()),
              "clip is required and must be a clip id, or shot a shot id");
}

TEST_F(FootageToolsTest, SpeechLanguageCountsRetranscribingOnlyWhenALanguageIsNamed) {
    const nlohmann::json studioLevel = call("speech_language");
    // Without a language the member is missing altogether, not 0.
    EXPECT_FALSE(studioLevel.contains("retranscribe"));
    EXPECT_TRUE(studioLevel["own"].is_null());
    EXPECT_EQ(studioLevel["effective"], "auto");
    // A null language still counts as naming one, so the count appears; it is 0 because this test
    // adds no clips.
    EXPECT_EQ(call("speech_language", {{"language", nullptr}})["retranscribe"], 0);

    // The empty string is accepted and then reads back as null, the same as a project with no
    // language of its own.
    const nlohmann::json set =
        call("set_speech_language", {{"project", shoot.id.raw}, {"language", ""}, {"reindexAudio", false}});
    EXPECT_EQ(set, (nlohmann::json{{"ok", true}, {"queued", 0}, {"busy", 0}}));
    EXPECT_TRUE(call("speech_language", {{"project", shoot.id.raw}})["own"].is_null()) << "an empty language is none";
    // reindexAudio has no default: leaving it out is refused even when the language is given.
    EXPECT_EQ(refusal("set_speech_language", {{"language", "auto"}}), "reindexAudio is required and must be a boolean");
}

} // namespace
} // namespace tarnix::testing
