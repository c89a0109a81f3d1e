/*
 * Calls the tools that look through a project by time, speech and likeness, and those that cull
 * its shots, and checks their answers and refusal texts. The fixture writes clips, shots and index
 * states straight into the store, so the tests need no media files. Most times follow from one
 * constant, ten: a clip recorded then runs from 10:00:00 to 10:00:10, and its two shots meet at
 * 10:00:05. The calls name their project themselves, which lets the tests check what happens when
 * it is left out.
 */
#include <gtest/gtest.h>

#include "core/stacks/stack_commands.h"
#include "media/embed/embedder.h"
#include "serve/mcp_tools.h"
#include "serve_fixture.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/transcripts.h"

namespace tarnix::testing {
namespace {

constexpr double ten = 1714557600; // 2024-05-01 10:00 UTC

// The plain adapters with just the embedder replaced, by one built over a single word. A new
// embedder is made at each call, so two fixtures do not share one.
StudioAdapters beautifulAdapters() {
    StudioAdapters adapters = plainAdapters();
    adapters.embedder = std::make_shared<WordEmbedder>(std::vector<std::string>{"beautiful"});
    return adapters;
}

// A project explored through the tools.
struct ExploreToolsTest : ::testing::Test, ToolCalls<ExploreToolsTest> {
    void SetUp() override { quietLogs(); }

    // The order of these members matters: studio and store refer into service, and project is
    // created through store.
    StudioService service{beautifulAdapters()};
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;

    // An indexed clip of two shots of 5 s, recorded at `recorded` when given.
    std::vector<Shot> addClip(const std::string& name, std::optional<double> recorded) {
        return addClipTo(project, name, recorded);
    }

    std::vector<Shot> addClipTo(ProjectID to, const std::string& name, std::optional<double> recorded) {
        // The namespace is spelled out because the member addClip hides the free function of the
        // same name.
        const ClipID clip = tarnix::addClip(store, to, "/footage/" + name, std::nullopt, MediaKind::video, 1)->id;
        // The 10 is the clip's length in seconds, which gives the end of 10:00:10 in the day
        // sheet. Without a recorded time the clip stays undated, and day counts it as untimed.
        updateClipProbe(store, clip, 10, 25, 16, 16, MediaKind::video, true, std::nullopt,
                        recorded ? std::optional<Date>(Date{*recorded}) : std::nullopt);
        // Both shots get this same vector, of length 1, so nothing in their vectors tells them
        // apart.
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[0] = 1;
        auto written = replaceShots(store, clip, {{{0, 5}, 0, vector}, {{5, 10}, 5, vector}});
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        return written;
    }
};

TEST_F(ExploreToolsTest, DayLaysOutTheLanesWithDatesAsText) {
    // This project holds an undated clip and nothing else, so it has no day to show. The answer is
    // then a null day, not a refusal.
    const ProjectID quiet = createProject(store, "Quiet", {}, true).id;
    addClipTo(quiet, "undated.mov", std::nullopt);
    addClip("undated.mov", std::nullopt);
    const ClipID clip = addClip("a.mov", ten)[0].clipID;
    EXPECT_EQ(call("day", {{"project", quiet.raw}}), nlohmann::json::parse(R"({"day": null})"));
    // A date without a time of day is refused, although the argument is a string.
    EXPECT_EQ(refusal("day", {{"project", project.raw}, {"day", "2026-07-24"}}),
              "day is a date like 2026-07-24T14:12:00Z");
    EXPECT_EQ(refusal("day", {{"day", "2026-07-24T14:12:00Z"}}), "project is required and must be an integer");

    // Two ways to the same sheet: 5 is not text and counts as no day given, so the tool picks the
    // day itself, while 12:00 at +02:00 is 10:00 UTC, on the one day the project has.
    for (const nlohmann::json& day : {nlohmann::json(5), nlohmann::json("2024-05-01T12:00:00+02:00")}) {
        const nlohmann::json sheet = call("day", {{"project", project.raw}, {"day", day}});
        EXPECT_EQ(sheet["start"], "2024-05-01T10:00:00Z");
        // This is undated.mov. The 2 shots on the lane below are both from a.mov.
        EXPECT_EQ(sheet["untimed"], 1);
        ASSERT_EQ(sheet["lanes"].size(), 1u);
        const nlohmann::json& lane = sheet["lanes"][0];
        EXPECT_EQ(lane["name"], "Camera");
        EXPECT_TRUE(lane["model"].is_null());
        EXPECT_EQ(lane["shots"], 2);
        EXPECT_EQ(lane["clips"][0], nlohmann::json({{"clip", clip.raw},
                                                    {"start", "2024-05-01T10:00:00Z"},
                                                    {"end", "2024-05-01T10:00:10Z"},
                                                    {"kind", "video"},
                                                    {"shots", 2},
                                                    {"syncGroup", nullptr}}));
        EXPECT_EQ(sheet["days"].size(), 1u);
    }
}

TEST_F(ExploreToolsTest, ShotsBetweenReadsBothMomentsBeforeParsingThem) {
    const std::vector<Shot> shots = addClip("a.mov", ten);
    struct Case {
        nlohmann::json arguments;
        std::string refusal;
    };
    // The first case has a malformed from and no to, and the missing to is what gets reported.
    // With both present, from is parsed first. The last case shows that fractions of a second are
    // not accepted.
    const Case cases[] = {
        {{{"project", project.raw}, {"from", "soon"}}, "to is required and must be a non-empty string"},
        {{{"project", project.raw}, {"from", "soon"}, {"to", "later"}}, "from is a date like 2026-07-24T14:12:00Z"},
        {{{"project", project.raw}, {"from", "2024-05-01T10:00:00Z"}, {"to", "2024-05-01T10:00:01.5Z"}},
         "to is a date like 2026-07-24T14:12:00Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal("shots_between", c.arguments), c.refusal) << c.arguments;

    // The window touches the second shot's start only; the order of the two
    // moments does not matter.
    const nlohmann::json found = call(
        "shots_between", {{"project", project.raw}, {"from", "2024-05-01T10:00:06Z"}, {"to", "2024-05-01T10:00:05Z"}});
    // Put in order, the window runs from 10:00:05 to 10:00:06. The first shot ends at 10:00:05 and
    // the second starts there, so both are found: touching the window at a single instant is
    // enough.
    ASSERT_EQ(found["results"].size(), 2u);
    EXPECT_EQ(found["results"][1]["shot"], shots[1].id.raw);
    // This window covers both shots, so the empty list comes from the camera alone: "camera" does
    // not reach the lane that the day sheet names "Camera" and gives no model.
    const nlohmann::json onLane = call("shots_between", {{"project", project.raw},
                                                         {"from", "2024-05-01T10:00:00Z"},
                                                         {"to", "2024-05-01T11:00:00Z"},
                                                         {"camera", "camera"}});
    EXPECT_EQ(onLane["results"], nlohmann::json::array());
}

TEST_F(ExploreToolsTest, SpokenLinesCarryTheirExtrasOnlyWhenSet) {
    const std::vector<Shot> shots = addClip("a.mov", ten);
    // The times are seconds from the start of the clip: 1 to 2 falls in the first shot, which
    // spans 0 to 5, and 6 to 7 in the second, which spans 5 to 10.
    replaceTranscript(store, shots[0].clipID,
                      {{shots[0].clipID, {1, 2}, "hello there", {}}, {shots[0].clipID, {6, 7}, "good morning", {}}},
                      {});
    // The line spoken over a rejected shot stays in the passage and is marked as dimmed.
    setShotsRejected(store, {shots[1].id}, true);
    const nlohmann::json passages = call("spoken", {{"project", project.raw}})["passages"];
    ASSERT_EQ(passages.size(), 1u);
    EXPECT_EQ(passages[0]["start"], "2024-05-01T10:00:01Z");
    const nlohmann::json& lines = passages[0]["lines"];
    ASSERT_EQ(lines.size(), 2u);
    // The whole object is compared, so a dimmed key on this line would fail the test even if it
    // were false. One second into a clip recorded at 10:00:00 gives 10:00:01.
    EXPECT_EQ(lines[0], nlohmann::json({{"clip", shots[0].clipID.raw},
                                        {"start", 1},
                                        {"end", 2},
                                        {"at", "2024-05-01T10:00:01Z"},
                                        {"text", "hello there"},
                                        {"shot", shots[0].id.raw}}));
    EXPECT_EQ(lines[1]["dimmed"], true);
}

TEST_F(ExploreToolsTest, EmptyProjectsGiveEmptyListsOfGroupsAndParts) {
    addClip("a.mov", ten);
    // The project has one clip, whose two shots carry equal vectors, and still they make no group.
    EXPECT_EQ(call("look_alikes", {{"project", project.raw}}), nlohmann::json::parse(R"({"groups": []})"));
    // A count of zero, a fraction or a word is not refused; the answer keeps its shape with an
    // empty list.
    for (const nlohmann::json& count : {nlohmann::json(0), nlohmann::json(2.5), nlohmann::json("x")})
        EXPECT_EQ(call("best_of_day", {{"project", project.raw}, {"count", count}}),
                  nlohmann::json::parse(R"({"parts": []})"));
    EXPECT_EQ(refusal("look_alikes", nlohmann::json::object()), "project is required and must be an integer");
}

TEST_F(ExploreToolsTest, CullShotReadsItsDecisionRangeStackAndTakes) {
    const std::vector<Shot> first = addClip("a.mov", ten);
    const std::vector<Shot> second = addClip("b.mov", ten);
    const std::int64_t shot = first[0].id.raw;
    struct Case {
        std::string tool;
        nlohmann::json arguments;
        std::string refusal;
    };
    // The cases also pin the order of the checks: a wrong decision is reported before the wrong
    // in, and an out without an in asks for the in. Decisions are matched with their case, so
    // "Keep" is not keep.
    const Case cases[] = {
        {"cull_shot", {{"decision", "skip"}}, "shot is required and must be an integer"},
        {"cull_shot", {{"shot", shot}, {"decision", "Keep"}, {"in", "x"}}, "decision is keep, reject or skip"},
        {"cull_shot", {{"shot", shot}, {"decision", "keep"}, {"out", 2}}, "in is required and must be a number"},
        {"cull_shot", {{"shot", shot}, {"decision", "keep"}}, "keeping a shot needs a stack to keep it to"},
        {"set_seen", {{"shots", {shot}}}, "seen must be a boolean"},
        {"set_seen", {{"shots", {shot}}, {"seen", "yes"}}, "seen must be a boolean"},
        {"set_seen",
         {{"shots", nlohmann::json::array()}, {"seen", true}},
         "shots is required and must be a non-empty array of integers"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.tool, c.arguments), c.refusal) << c.tool << c.arguments;

    const StackID stack = createStack(studio, project, "Selects").id;
    // The range from 1 to 2.5 lies within the shot, which spans 0 to 5. It comes back as given,
    // with the id of the range that was made.
    const nlohmann::json kept =
        call("cull_shot", {{"shot", shot}, {"decision", "keep"}, {"stack", stack.raw}, {"in", 1}, {"out", 2.5}});
    EXPECT_EQ(kept["ok"], true);
    EXPECT_TRUE(kept["range"].is_number_integer());
    EXPECT_EQ(kept["in"], 1);
    EXPECT_EQ(kept["out"], 2.5);
    // A stack that is given must be an integer, even when the decision is skip.
    EXPECT_EQ(refusal("cull_shot", {{"shot", shot}, {"decision", "skip"}, {"stack", 2.5}}),
              "stack is required and must be an integer");
    // Cutting off the 0.9 would leave the id of a real shot, first[1], so the fraction has to be
    // refused, not truncated.
    EXPECT_EQ(refusal("cull_shot", {{"shot", shot},
                                    {"decision", "reject"},
                                    {"takes", {static_cast<double>(first[1].id.raw) + 0.9, second[1].id.raw}}}),
              "takes is required and must be a non-empty array of integers");

    const nlohmann::json takes = {first[1].id.raw, second[1].id.raw};
    // The takes are rejected along with the shot itself, which makes three. second[0] is named in
    // neither argument and must stay as it was, although it shares a clip with a rejected take.
    EXPECT_EQ(call("cull_shot", {{"shot", shot}, {"decision", "reject"}, {"takes", takes}}),
              nlohmann::json::parse(R"({"ok": true})"));
    // The namespace is needed because the local variable shot hides the function.
    EXPECT_TRUE(tarnix::shot(store, first[0].id)->rejected);
    EXPECT_TRUE(tarnix::shot(store, first[1].id)->rejected);
    EXPECT_FALSE(tarnix::shot(store, second[0].id)->rejected);
    EXPECT_TRUE(tarnix::shot(store, second[1].id)->rejected);
    // An explicit false is accepted, unlike the missing seen that was refused above.
    EXPECT_EQ(call("set_seen", {{"shots", {shot}}, {"seen", false}}), nlohmann::json::parse(R"({"ok": true})"));
}

} // namespace
} // namespace tarnix::testing
