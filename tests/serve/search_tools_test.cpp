/*
 * Runs the search tools over a studio whose embedder knows two words, each on its own axis, so the
 * vectors a test hands in decide which shots match. The fixture starts a real server, but calls go
 * in-process through ToolCalls except in the first test, which asks over the endpoint. Tests add
 * clips with one shot per vector and then check hits, counts, pages, groups, refinements,
 * completions and saved searches. Focus and current project are store settings, so changing them
 * steers the next call.
 */
#include <gtest/gtest.h>

#include "serve/mcp_tools.h"
#include "serve_fixture.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/projects.h"
#include "store/shots.h"

namespace tarnix::testing {
namespace {

// A vector along one axis of the word embedder: the query vector of its word.
std::vector<float> along(std::size_t axis, float length = 1) {
    // Vectors on different axes have a dot product of 0 and unit vectors on the same axis 1, so a
    // shot either fits a word fully or not at all. `axis` indexes unchecked and must be below
    // vectorValues.
    std::vector<float> vector(StudioStore::vectorValues, 0.0f);
    vector[axis] = length;
    return vector;
}

// Replaces just the embedder of the plain adapters. The order of the word list sets the axis
// numbers passed to along(), so swapping the words would swap which shots match.
StudioAdapters wordAdapters() {
    StudioAdapters adapters = plainAdapters();
    // Axis 0 is "beach", 1 "dog".
    adapters.embedder = std::make_shared<WordEmbedder>(std::vector<std::string>{"beach", "dog"});
    return adapters;
}

// A project of indexed clips, one second a shot, searched through the tools.
struct SearchToolsTest : ::testing::Test, ToolCalls<SearchToolsTest> {
    void SetUp() override { quietLogs(); }

    // Comes first because the references and the project below are initialised from it, in
    // declaration order.
    ServerFixture server{wordAdapters()};
    Studio& studio = server.service.studio;
    StudioStore& store = *server.service.store;
    // Where addClip puts its clips. A test may assign another project here to fill that one
    // instead.
    ProjectID project = createProject(store, "Shoot", {}, true).id;

    // Shot k runs from second k to k + 1 with its still at k, so two vectors give shots 0-1 and
    // 1-2. The written shots come back with their ids, for tests to compare with hits.
    std::vector<Shot> addClip(const std::string& name, const std::vector<std::vector<float>>& vectors) {
        // Qualified because this member function hides the store function of the same name.
        const ClipID clip =
            tarnix::addClip(store, project, "/footage/" + name, std::nullopt, MediaKind::video, std::nullopt)->id;
        std::vector<NewShot> shots;
        for (std::size_t k = 0; k < vectors.size(); ++k)
            shots.push_back({{static_cast<double>(k), k + 1.0}, static_cast<double>(k), vectors[k]});
        auto written = replaceShots(store, clip, shots);
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        return written;
    }
};

TEST_F(SearchToolsTest, AnswersAPageOfEncodedHits) {
    addClip("a.mov", {along(1), along(1)});
    // The single beach shot is the second one of the second clip, so a correct first hit cannot
    // come from insertion order.
    const auto beach = addClip("b.mov", {along(1), along(0)});
    // Over the endpoint, as an assistant asks.
    auto reply =
        server.rpc({{"jsonrpc", "2.0"},
                    {"id", 1},
                    {"method", "tools/call"},
                    {"params", {{"name", "search"}, {"arguments", {{"query", "beach"}, {"project", project.raw}}}}}});
    EXPECT_EQ(reply["result"]["isError"], false);
    const auto answer = reply["result"]["structuredContent"];
    // Must stop the test when empty: `answer` is const, and indexing a const JSON array past its
    // end is undefined.
    ASSERT_FALSE(answer["results"].empty());
    const auto& first = answer["results"][0];
    // Element 1 was written as k = 1, which is why the hit starts at 1, ends at 2 and lasts 1
    // second.
    EXPECT_EQ(first["shot"], beach[1].id.raw);
    EXPECT_EQ(first["clip"], "b.mov");
    EXPECT_EQ(first["start"], 1);
    EXPECT_EQ(first["end"], 2);
    EXPECT_EQ(first["seconds"], 1);
    EXPECT_TRUE(first["labels"].is_array());
    // Marks are written only when set, never false.
    for (const auto& hit : answer["results"])
        for (const char* flag : {"weak", "seen", "rejected"}) {
            if (hit.contains(flag)) {
                EXPECT_EQ(hit[flag], true) << hit;
            }
        }
    EXPECT_EQ(answer["offset"], 0);
    // Only the shot that shows a beach matches the words.
    EXPECT_EQ(answer["matching"], 1);
}

TEST_F(SearchToolsTest, PagesThroughBrowsingResults) {
    addClip("a.mov", {along(0), along(1), along(0), along(1), along(0)});
    struct Case {
        nlohmann::json arguments;
        std::int64_t offset;
        std::size_t count;
    };
    // Five shots exist. Limits 0 and -3 are raised to 1, offset 4 leaves one shot of a page of
    // two, and offset -5 becomes 0. The fractional limit 2.5 is not applied, as all five come
    // back. An offset past the end is echoed with an empty page.
    const Case cases[] = {
        {{{"query", ""}}, 0, 5},
        {{{"query", ""}, {"limit", 0}}, 0, 1},
        {{{"query", ""}, {"limit", -3}}, 0, 1},
        {{{"query", ""}, {"limit", 2}, {"offset", 4}}, 4, 1},
        {{{"query", ""}, {"offset", -5}, {"limit", 2.5}}, 0, 5},
        {{{"query", ""}, {"offset", 40}}, 40, 0},
    };
    for (const auto& c : cases) {
        auto answer = call("search", c.arguments);
        EXPECT_EQ(answer["offset"], c.offset) << c.arguments;
        EXPECT_EQ(answer["results"].size(), c.count) << c.arguments;
        // The total does not depend on the page, even when the page is empty.
        EXPECT_EQ(answer["matching"], 5) << c.arguments;
    }
    // Absent and wrongly typed queries get the same sentence, while an empty string is a valid
    // request to browse.
    EXPECT_EQ(refusal("search", nlohmann::json::object()), "query is required and must be a string, empty to browse");
    EXPECT_EQ(refusal("search", {{"query", 3}}), "query is required and must be a string, empty to browse");
}

TEST_F(SearchToolsTest, ScopesToTheStudioWithoutAWholeProjectNumber) {
    addClip("a.mov", {along(0)});
    const ProjectID other = createProject(store, "Other", {}, true).id;
    setSearchFocus(store, SearchFocus::project);
    setCurrentProject(store, other);
    // The number sent as a string is refused, not converted and not ignored in favour of the
    // studio's scope.
    EXPECT_EQ(refusal("search", {{"query", ""}, {"project", std::to_string(project.raw)}}),
              "project is required and must be an integer");
    // Without a project argument the studio's focus applies, and the current project holds no
    // clips. An explicit project overrides that and finds the one shot.
    EXPECT_EQ(call("search", {{"query", ""}})["matching"], 0);
    EXPECT_EQ(call("search", {{"query", ""}, {"project", project.raw}})["matching"], 1);
}

TEST_F(SearchToolsTest, GroupsByClipWhenAsked) {
    // Two shots in one clip and one in the other: three results by shot, two by clip.
    addClip("a.mov", {along(0), along(0)});
    addClip("b.mov", {along(0)});
    auto clips = call("search", {{"query", ""}, {"unit", "clips"}});
    EXPECT_EQ(clips["results"].size(), 2u);
    EXPECT_TRUE(clips["results"][0].contains("moments"));
    auto shots = call("search", {{"query", ""}, {"unit", "shots"}});
    EXPECT_EQ(shots["results"].size(), 3u);
}

TEST_F(SearchToolsTest, OffersRefinementsWithASummary) {
    // Two cameras saw the beach; one also saw a dog.
    for (const auto& [name, camera, vectors] : {std::tuple{"a.mov", "FX3", std::vector{along(0), along(0), along(1)}},
                                                std::tuple{"b.mov", "A7", std::vector{along(0), along(0)}}}) {
        addClip(name, vectors);
        // addClip returns shots, not the clip, so the clip just added is taken from the end of the
        // project's list.
        const ClipID clip = clipsIn(store, project).back().id;
        updateClipProbe(store, clip, 3, 25, 1920, 1080, MediaKind::video, true, std::string(camera), std::nullopt);
    }
    auto answer = call("steering", {{"query", "beach"}, {"project", project.raw}, {"limit", 1}});
    // Two beach shots in each clip make four; the dog shot is left out. The limit of 1 caps the
    // refinements, not this count or the summary.
    EXPECT_EQ(answer["matching"], 4);
    EXPECT_EQ(answer["summary"], "4 shots");
    EXPECT_LE(answer["refinements"].size(), 1u);
    EXPECT_EQ(refusal("steering", {{"query", ""}}), "query is required and must be a non-empty string");
}

TEST_F(SearchToolsTest, CompletesAHalfTypedQuery) {
    addClip("a.mov", {along(0)});
    auto answer = call("complete", {{"text", "sort:new"}, {"project", project.raw}});
    // The prefix `new` fits one value of `sort`, and `token` carries the whole text to put in
    // place of the half-typed one.
    EXPECT_EQ(answer, nlohmann::json::parse(R"({"completions":[{"attribute":"sort","detail":"sort","kind":"value",
        "shots":0,"token":"sort:newest","value":"newest"}]})"));
    EXPECT_EQ(refusal("complete", {{"text", ""}}), "text is required and must be a non-empty string");
}

TEST_F(SearchToolsTest, CountsWhatOtherProjectsHoldForTheWords) {
    addClip("a.mov", {along(0), along(1)});
    const ProjectID home = project;
    // From here addClip fills Holiday. The current project is set back to the first one below, so
    // Holiday counts as elsewhere.
    project = createProject(store, "Holiday", {}, true).id;
    addClip("b.mov", {along(0), along(0)});
    const ProjectID holiday = project;
    setCurrentProject(store, home);

    struct Case {
        SearchFocus focus;
        std::string query;
        std::int64_t shots;
    };
    // With focus on the current project, Holiday's two beach shots count and the home project's
    // own one does not. Adding a filter gives 0, although both clips are videos. With everything
    // in focus nothing is left elsewhere, and with picked, Holiday is already searched because it
    // was created with its search flag on.
    const Case cases[] = {
        {SearchFocus::project, "beach", 2},
        {SearchFocus::project, "beach kind:video", 0},
        {SearchFocus::everything, "beach", 0},
        {SearchFocus::picked, "beach", 0},
    };
    for (const auto& c : cases) {
        setSearchFocus(store, c.focus);
        auto answer = call("elsewhere", {{"query", c.query}});
        SCOPED_TRACE(c.query);
        EXPECT_EQ(answer["shots"], c.shots);
        // `line` is left out when there is nothing to tell, while `projects` stays as an empty
        // array.
        EXPECT_EQ(answer.contains("line"), c.shots > 0);
        if (c.shots > 0) {
            EXPECT_EQ(answer["projects"],
                      (nlohmann::json::array({{{"id", holiday.raw}, {"name", "Holiday"}, {"shots", 2}}})));
        } else {
            EXPECT_EQ(answer["projects"], nlohmann::json::array());
        }
    }
    EXPECT_EQ(refusal("elsewhere", {{"query", ""}}), "query is required and must be a non-empty string");
}

TEST_F(SearchToolsTest, KeepsAndEditsSavedSearches) {
    const auto dusk = call("save_search", {{"name", " Dusk "}, {"query", "sunset kind:video"}});
    // The id is copied from the answer because it is not known beforehand; the rest is fixed. The
    // spaces around the name are trimmed.
    EXPECT_EQ(dusk,
              (nlohmann::json{{"id", dusk["id"]}, {"name", "Dusk"}, {"position", 0}, {"query", "sunset kind:video"}}));
    const auto dogs = call("save_search", {{"name", "Dogs"}, {"query", "dog"}});
    const nlohmann::json ok{{"ok", true}};
    // Dogs was saved second, so moving it to position 0 puts it ahead of the other search in the
    // list below.
    EXPECT_EQ(call("reorder_saved_searches", {{"searches", {dogs["id"]}}, {"position", 0}}), ok);
    EXPECT_EQ(call("rename_saved_search", {{"search", dusk["id"]}, {"name", "Evening"}}), ok);
    auto listed = call("saved_searches", nlohmann::json::object())["searches"];
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["name"], "Dogs");
    EXPECT_EQ(listed[1]["name"], "Evening");
    EXPECT_EQ(call("remove_saved_search", {{"search", dogs["id"]}}), ok);
    EXPECT_EQ(call("saved_searches", nlohmann::json::object())["searches"].size(), 1u);
    // Names are compared without regard to case, here against the renamed search. A query of
    // spaces counts as no query.
    EXPECT_EQ(refusal("save_search", {{"name", "evening"}, {"query", "x"}}), "a saved search already has that name");
    EXPECT_EQ(refusal("save_search", {{"name", "Night"}, {"query", " "}}), "there is no search to save");
    EXPECT_EQ(refusal("reorder_saved_searches", {{"searches", nlohmann::json::array()}, {"position", 0}}),
              "searches is required and must be a non-empty array of integers");
}

} // namespace
} // namespace tarnix::testing
