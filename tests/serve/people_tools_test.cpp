/*
 * Tests the tools that list speakers, put names to voices and review faces, against a studio whose
 * turns and faces are made by hand. The vectors from axis and near stand in for real voices and
 * faces. Each test adds its turns or faces first, calls a tool by name, and compares the JSON
 * answer or the rows left in the store.
 */
#include <gtest/gtest.h>

#include "core/people/people_commands.h"
#include "serve/mcp_tools.h"
#include "serve_fixture.h"
#include "store/people.h"
#include "store/settings.h"
#include "support/people_fixture.h"

namespace tarnix::testing {
namespace {

struct PeopleToolsTest : PeopleStudio, ToolCalls<PeopleToolsTest> {
    ClipID clip = addClip("/m/a.mov");
    ClipID later = addClip("/m/b.mov");

    // A JSON-RPC failure is given with its code in front, any other exception with its words
    // alone. The expected text therefore also tells which kind was thrown: "There is no clip 999."
    // has no code, while a wrong argument starts with -32602.
    std::string refusal(std::string_view name, nlohmann::json arguments) {
        try {
            call(name, std::move(arguments));
            return "";
        } catch (const JSONRPC::Failure& failure) {
            return std::to_string(failure.code) + " " + failure.what();
        } catch (const std::exception& error) {
            return error.what();
        }
    }
};

TEST_F(PeopleToolsTest, SpeakersAnswersAClipOrTheWholeProject) {
    setFacesEnabled(store, true);
    // The turns go in out of order, the second clip before the first and the turn at 1 before the
    // one at 0. The answer must still run by clip and then by start.
    addTurns(later, {{{0, 1}, 0, axis(0)}});
    // The ids come back by start time, not in the order given, so first[0] is the turn that starts
    // at 0.
    const std::vector<SpeakerTurnID> first = addTurns(clip, {{{1, 2}, 1, axis(1)}, {{0, 1}, 0, axis(0)}});
    const nlohmann::json whole = call("speakers", {{"project", project.raw}});
    EXPECT_EQ(whole["enabled"], true);
    ASSERT_EQ(whole["turns"].size(), 3u);
    EXPECT_EQ(whole["turns"][0], (nlohmann::json{{"id", first[0].raw},
                                                 {"clip", clip.raw},
                                                 {"start", 0},
                                                 {"end", 1},
                                                 {"speaker", 0},
                                                 {"voice", "voice 1"},
                                                 {"person", nullptr},
                                                 {"confirmed", false}}));
    EXPECT_EQ(whole["turns"][1]["start"], 1);
    EXPECT_EQ(whole["turns"][2]["clip"], later.raw);

    // When both are given the clip wins over the project: one turn comes back, not three.
    EXPECT_EQ(call("speakers", {{"clip", later.raw}, {"project", project.raw}})["turns"].size(), 1u);
    EXPECT_EQ(refusal("speakers", {{"clip", 999}}), "There is no clip 999.");
    EXPECT_EQ(refusal("speakers", {{"clip", "a"}}), "-32602 clip is required and must be an integer");
    EXPECT_EQ(refusal("speakers", nlohmann::json::object()), "-32602 clip is required and must be a clip id, or "
                                                             "project a project id");
}

TEST_F(PeopleToolsTest, NameSpeakerFindsTurnsOneOfThreeWays) {
    const std::vector<SpeakerTurnID> turns = addTurns(clip, {{{0, 1}, 0, axis(0)}, {{1, 2}, 1, axis(1)}});
    // A voice that matches nothing is refused, so a mistyped one is not taken as done.
    EXPECT_EQ(refusal("name_speaker", {{"name", "Ann"}, {"project", project.raw}, {"voice", "voice 7"}}),
              "-32602 no turns match");
    // A clip without a speaker is only half of one way, and gets the sentence that lists all
    // three.
    EXPECT_EQ(refusal("name_speaker", {{"name", "Ann"}, {"clip", clip.raw}}),
              "-32602 turns is required and must be turn ids, or clip with speaker, or project with voice");
    // A turns key decides the way, even an empty one.
    EXPECT_NE(refusal("name_speaker",
                      {{"name", "Ann"}, {"turns", nlohmann::json::array()}, {"clip", clip.raw}, {"speaker", 0}}),
              "");
    // A refused call must not leave Ann behind as a person without turns.
    EXPECT_TRUE(people(store).empty());

    const nlohmann::json named = call("name_speaker", {{"name", "Ann"}, {"clip", clip.raw}, {"speaker", 1}});
    EXPECT_EQ(named["name"], "Ann");
    EXPECT_EQ(named["turns"], 1);
    EXPECT_EQ(speakerTurns(store, clip)[1].personID, PersonID(named["person"].get<std::int64_t>()));
    // Finding a person by name ignores case as well: "bo" finds Bo below.
    call("name_speaker", {{"name", "Bo"}, {"project", project.raw}, {"voice", "Voice 1"}});
    EXPECT_EQ(speakerTurns(store, clip)[0].personID, personNamed(store, "bo")->id);

    // A null person takes the name off the turn, but the turn stays marked as assigned by the
    // user.
    EXPECT_EQ(call("set_speaker_person", {{"turns", {turns[0].raw}}, {"person", nullptr}}),
              (nlohmann::json{{"ok", true}, {"turns", 1}}));
    EXPECT_EQ(speakerTurns(store, clip)[0].personID, std::nullopt);
    EXPECT_EQ(speakerTurns(store, clip)[0].assignment, FaceAssignment::user);
}

TEST_F(PeopleToolsTest, FaceReviewAsksForSixUnlessTold) {
    // Eight faces in all: the one at 0.05 is named by hand, and the seven from 0.1 to 0.7 lie near
    // it and are matched to Ann.
    std::vector<std::pair<double, std::vector<float>>> faces{{0.05, axis(0)}};
    for (int i = 1; i <= 7; ++i) faces.push_back({0.1 * i, near(0, static_cast<std::size_t>(i))});
    const std::vector<FaceID> ids = addFaces(clip, faces);
    const Person ann = namePerson(studio, {ids[0]}, "Ann");
    // Seven matched faces could be asked about, so six shows the default limit at work.
    EXPECT_EQ(call("face_review", {{"person", ann.id.raw}})["faces"].size(), 6u);
    const nlohmann::json two = call("face_review", {{"person", ann.id.raw}, {"limit", 2}});
    ASSERT_EQ(two["faces"].size(), 2u);
    EXPECT_EQ(two["faces"][0]["clip"], clip.raw);
    EXPECT_EQ(two["faces"][0]["matched"], true);

    // A review with neither list is accepted and changes nothing. The next call says no to one
    // face, which loses its person.
    EXPECT_EQ(call("review_faces", {{"person", ann.id.raw}}), MCPTools::ok());
    EXPECT_EQ(call("review_faces", {{"person", ann.id.raw}, {"no", {ids[1].raw}}}), MCPTools::ok());
    EXPECT_EQ(face(store, ids[1])->personID, std::nullopt);
    const nlohmann::json listed = call("people", nlohmann::json::object());
    ASSERT_EQ(listed["people"].size(), 1u);
    EXPECT_EQ(listed["people"][0]["facesConfirmed"], 1);
    // Eight faces less the one refused leaves seven, and just the face named by hand is confirmed.
    EXPECT_EQ(listed["people"][0]["faces"], 7);
}

TEST_F(PeopleToolsTest, UnnamedVoicesLeaveOutVoicesHeardUnderThreeSeconds) {
    // The first voice is heard for 4 seconds and the second for 1, so only the first is long
    // enough to be listed.
    addTurns(clip, {{{0, 4}, 0, axis(0)}, {{5, 6}, 1, axis(1)}});
    const nlohmann::json voices = call("unnamed_voices", {{"project", project.raw}});
    ASSERT_EQ(voices["voices"].size(), 1u);
    EXPECT_EQ(voices["voices"][0]["name"], "Voice 1");
    EXPECT_EQ(voices["voices"][0]["seconds"], 4);
    EXPECT_EQ(voices["voices"][0]["longest"]["end"], 4);
}

} // namespace
} // namespace tarnix::testing
