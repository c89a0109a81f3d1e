/*
 * Runs the voice note and microphone tools through JSON-RPC calls to a test server whose dictation
 * is a fake. A test starts a note with a tool call, waits for the fake to listen, feeds it words
 * or an error, then polls, finishes or cancels through further calls. The fake is shared between
 * test and studio, so a test can also look at what the studio set on it. Results are checked in
 * the tool answers and, for kept notes and the chosen microphone, in the store as well.
 */
#include <gtest/gtest.h>

#include "core/stacks/voice_notes.h"
#include "serve/mcp_tools.h"
#include "serve_fixture.h"
#include "store/annotations.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/shots.h"
#include "support/fake_dictation.h"

namespace tarnix::testing {
namespace {

// The caller keeps its own pointer to the fake, which is how a test speaks into a studio that is
// already running.
StudioAdapters dictating(const std::shared_ptr<FakeDictation>& dictation) {
    StudioAdapters adapters = plainAdapters();
    adapters.dictation = dictation;
    return adapters;
}

// A base of its own, so that the dictation exists before the studio takes it.
struct Dictating {
    std::shared_ptr<FakeDictation> dictation = std::make_shared<FakeDictation>();
};

// An assistant taking spoken notes over the loopback endpoint.
struct VoiceToolsTest : ::testing::Test, Dictating {
    void SetUp() override { quietLogs(); }

    // Base classes are built before members, so dictation is already set when this line passes it
    // on. The store reference below points into this server and has to stay declared after it.
    ServerFixture server{dictating(dictation)};
    StudioStore& store = *server.service.store;
    std::int64_t nextID = 1;

    // The tool's structured answer, or its error text.
    nlohmann::json tool(const std::string& name, nlohmann::json arguments = nlohmann::json::object()) {
        const nlohmann::json answer = server.rpc({{"jsonrpc", "2.0"},
                                                  {"id", nextID++},
                                                  {"method", "tools/call"},
                                                  {"params", {{"name", name}, {"arguments", std::move(arguments)}}}});
        const nlohmann::json& result = answer["result"];
        // A tool's failure arrives inside the result, flagged by isError; a result without the
        // flag counts as success. The text comes back as a plain JSON string, so a test can
        // compare either outcome with one EXPECT_EQ.
        if (result.value("isError", false)) return result["content"][0]["text"];
        return result["structuredContent"];
    }

    // Waits until the started note's dictation listens.
    void awaitListening() {
        // Needed because start_voice_note can answer ok before dictation has begun, as the refused
        // start in AFailedDictationEndsTheNote shows.
        EXPECT_TRUE(drainUntil(server.service.queue, [&] { return dictation->listening(); }));
    }

    // Makes a new project with one clip and a single shot from 0 to 5 seconds, long enough for the
    // note ranges used here. The vector needs exactly vectorValues floats; setting the first to 1
    // gives it unit length.
    ShotID shot() {
        const ProjectID project = createProject(store, "Shoot", {}, true).id;
        const ClipID clip = addClip(store, project, "/footage/a.mov", std::nullopt, MediaKind::video, std::nullopt)->id;
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[0] = 1;
        return replaceShots(store, clip, {{{0, 5}, 0, vector}})[0].id;
    }
};

// The whole number 0 also equals a level sent as 0.0, since nlohmann::json compares numbers by
// value.
const nlohmann::json idle = {{"listening", false}, {"text", ""}, {"isFinal", false}, {"level", 0}};

TEST_F(VoiceToolsTest, ANoteIsHeardPolledAndKept) {
    const ShotID on = shot();
    EXPECT_EQ(tool("voice_note_status"), idle);
    // project may be left out, as the next call does, but a given one must be a whole number. The
    // refused call starts nothing, or the next would answer "Already listening."
    EXPECT_EQ(tool("start_voice_note", {{"project", 1.5}}), "project is required and must be an integer");
    EXPECT_EQ(tool("start_voice_note"), MCPTools::ok());
    EXPECT_EQ(tool("start_voice_note"), "Already listening.");
    awaitListening();
    // The spaces show where trimming happens: the status repeats the words as heard, and only
    // finishing strips them. 0.25 is exact in binary, so the float level equals the JSON number.
    dictation->say(" hello there ", true, 0.25f);
    EXPECT_EQ(tool("voice_note_status"),
              (nlohmann::json{{"listening", true}, {"text", " hello there "}, {"isFinal", true}, {"level", 0.25}}));

    const nlohmann::json kept = tool("finish_voice_note", {{"shot", on.raw}, {"start", 1}, {"end", 2.5}});
    EXPECT_EQ(kept["text"], "hello there");
    const std::optional<Annotation> note = annotation(store, AnnotationID(kept["annotation"].get<std::int64_t>()));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->range, (TimeRange{1, 2.5}));
    EXPECT_EQ(tool("voice_note_status"), idle);
    EXPECT_TRUE(dictation->languages.empty());
}

TEST_F(VoiceToolsTest, NothingSaidOrCancelledKeepsNoNote) {
    const std::int64_t on = shot().raw;
    // Finishing with no note under way is no error: it answers with a null annotation, just like a
    // started note in which nothing was said.
    EXPECT_EQ(tool("finish_voice_note", {{"shot", on}, {"start", 0}, {"end", 1}}),
              (nlohmann::json{{"annotation", nullptr}, {"text", ""}}));
    tool("start_voice_note");
    // There is no wait for listening here, so finishing has to work straight after a start.
    EXPECT_EQ(tool("finish_voice_note", {{"shot", on}, {"start", 0}, {"end", 1}}),
              (nlohmann::json{{"annotation", nullptr}, {"text", ""}}));

    tool("start_voice_note");
    awaitListening();
    dictation->say("never mind");
    EXPECT_EQ(tool("cancel_voice_note"), MCPTools::ok());
    EXPECT_EQ(tool("voice_note_status"), idle);
    // Cancelling again with nothing under way still answers ok.
    EXPECT_EQ(tool("cancel_voice_note"), MCPTools::ok());
    // Arguments are checked even when no note is running. Both start and end are missing, and
    // start is the one reported.
    EXPECT_EQ(tool("finish_voice_note", {{"shot", on}}), "start is required and must be a number");
}

TEST_F(VoiceToolsTest, AFailedDictationEndsTheNote) {
    dictation->refusal = DictationError::Kind::notPermitted;
    EXPECT_EQ(tool("start_voice_note"), MCPTools::ok());
    // The refusal comes after the tool has answered ok, so the test drains the queue until the
    // studio has dropped the note.
    EXPECT_TRUE(drainUntil(server.service.queue, [&] { return !isTakingVoiceNote(server.service.studio); }));
    EXPECT_EQ(tool("voice_note_status"), idle);

    // Without this reset the second start would be refused too, and the failure in mid-note would
    // not be reached.
    dictation->refusal.reset();
    tool("start_voice_note");
    awaitListening();
    dictation->say("half");
    dictation->end(std::make_exception_ptr(DictationError(DictationError::Kind::noInputDevice)));
    // A failure while listening also discards what was heard: "half" is no longer in the status.
    EXPECT_EQ(tool("voice_note_status"), idle);
}

TEST_F(VoiceToolsTest, MicrophonesAreListedWithTheChosenOne) {
    dictation->present = {{"hw:1", "USB", false}, {"default", "Built-in", true}};
    // The choice is separate from the system default: the USB input is chosen while "Built-in"
    // keeps isDefault.
    EXPECT_EQ(tool("set_audio_input", {{"id", "hw:1"}}), MCPTools::ok());
    EXPECT_EQ(tool("audio_inputs"), nlohmann::json::parse(R"({"inputs": [
        {"id": "hw:1", "name": "USB", "isDefault": false, "chosen": true},
        {"id": "default", "name": "Built-in", "isDefault": true, "chosen": false}],
        "chosen": "hw:1", "missing": false})"));

    // Unplugged: still chosen, and missing.
    dictation->present.erase(dictation->present.begin());
    const nlohmann::json unplugged = tool("audio_inputs");
    EXPECT_EQ(unplugged["chosen"], "hw:1");
    EXPECT_EQ(unplugged["missing"], true);
    // The one input left is the default, yet it is not marked as chosen in place of the missing
    // one.
    EXPECT_EQ(unplugged["inputs"][0]["chosen"], false);

    tool("set_audio_input", {{"id", ""}});
    // The choice is held both in the store's settings and on the dictation, so each is checked as
    // well as the tool's answer.
    EXPECT_EQ(audioInput(store), std::nullopt);
    EXPECT_EQ(dictation->input, std::nullopt);
    EXPECT_EQ(tool("audio_inputs")["chosen"], nullptr);
}

} // namespace
} // namespace tarnix::testing
