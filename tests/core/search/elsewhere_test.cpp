/*
 * Checks the count of shots in other projects that match a query as well as the page on screen
 * does. The fixture creates three projects and writes shots whose first vector component is their
 * similarity to "beach". The weakest shot of the current project on the first page sets a bar, and
 * count reports how many shots elsewhere reach it, per project. The vectors of the other projects
 * are kept in a matrix between calls, so shots added after the first count stay unseen until
 * indexGeneration goes up or the current project changes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/search/elsewhere.h"
#include "core/search/search_state.h"
#include "media/embed/embedder.h"
#include "store/annotations.h"
#include "store/clips.h"
#include "store/index_entries.h"
#include "store/projects.h"
#include "store/shot_text.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/transcripts.h"
#include "support/default_locale.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

// Members initialise in the order they are declared: the service must come first, since the store
// and the projects are taken from it. The projects are created in a fixed order, which the test
// for equal counts relies on.
struct ElsewhereTest : ::testing::Test {
    testing::StudioService service{[] {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.embedder = std::make_shared<testing::WordEmbedder>(std::vector<std::string>{"beach", "night"});
        return adapters;
    }()};
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    ProjectID current = createProject(store, "Shoot", {}, true).id;
    ProjectID wedding = createProject(store, "Wedding day", {}, true).id;
    ProjectID rehearsal = createProject(store, "Rehearsal", {}, true).id;
    int clips = 0;

    void SetUp() override { testing::quietLogs(); }

    // Indexed shots whose vectors lie along the query's axis by `values`.
    std::vector<Shot> shots(ProjectID project, const std::vector<float>& values) {
        // Each call makes a new clip with a path of its own, /m/1.mov, /m/2.mov and so on, so
        // shots written earlier are added to and not replaced.
        const ClipID clip = addClip(store, project, "/m/" + std::to_string(++clips) + ".mov", std::nullopt,
                                    MediaKind::video, std::nullopt)
                                ->id;
        std::vector<NewShot> written;
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::vector<float> vector(768, 0.0f);
            // With all other components zero, the similarity to "beach" is this value itself; the
            // vectors are not scaled to unit length.
            vector[0] = values[i];
            // Shots of 2 s in a row: 0 to 2, 2 to 4, 4 to 6. Tests that place words in time depend
            // on these ranges.
            written.push_back({{i * 2.0, i * 2.0 + 2}, i * 2.0, vector});
        }
        const std::vector<Shot> made = replaceShots(store, clip, written);
        setIndexState(store, clip, IndexState::indexed, std::nullopt);
        return made;
    }

    // Every result carries the same numbers whatever its shot, so a bar that differs between shots
    // has to come from their vectors.
    static std::vector<ShotResult> resultsOf(const std::vector<Shot>& shots) {
        std::vector<ShotResult> results;
        for (const Shot& shot : shots)
            results.emplace_back(shot, Clip{}, 1.0f, std::nullopt, std::nullopt, std::vector<std::string>{},
                                 std::vector<std::string>{}, false, std::vector<ShotResult>{});
        return results;
    }

    struct Counted {
        std::int64_t total;
        std::vector<std::pair<std::string, std::int64_t>> projects;
        bool operator==(const Counted&) const = default;
    };

    // Keeps nullopt apart from a count, so a test can tell "no answer" from a wrong one. Project
    // ids are dropped and names kept, to make failures readable.
    std::optional<Counted> count(const std::string& query, const std::vector<ShotResult>& results) {
        const std::optional<Elsewhere> answer = elsewhere(studio, query, current, results);
        if (!answer) return std::nullopt;
        Counted counted{answer->shots, {}};
        for (const auto& project : answer->projects) counted.projects.emplace_back(project.name, project.shots);
        return counted;
    }
};

TEST_F(ElsewhereTest, OtherProjectsCountFromTheWeakestOwnShotOnTheFirstPage) {
    // The bar is 0.5, and reaching it is enough: 0.6, 0.5 and 0.95 count in the wedding, 0.7 in
    // the rehearsal. The rejected 0.99 does not.
    const std::vector<ShotResult> page = resultsOf(shots(current, {0.9f, 0.5f}));
    shots(wedding, {0.6f, 0.4f, 0.5f, 0.95f});
    shots(rehearsal, {0.7f});
    setShotsRejected(store, {shots(rehearsal, {0.99f}).front().id}, true);
    const Counted expected{4, {{"Wedding day", 3}, {"Rehearsal", 1}}};
    EXPECT_EQ(count("beach", page), expected);
    EXPECT_EQ(count("beach -night", page), expected);
    // Only the first page sets the bar.
    std::vector<ShotResult> longer(12, page.front());
    // The 0.5 shot is now the 13th result and off the first page, so the bar rises to 0.9 and only
    // 0.95 is left.
    longer.push_back(page.back());
    EXPECT_EQ(count("beach", longer), (Counted{1, {{"Wedding day", 1}}}));

    // Queries with a filter of this kind get no answer, even next to a word, and neither do those
    // without a word to look for.
    for (const std::string query : {"tag:sunset", "beach tag:sunset", "like:1", "takes:1", "", "-night"})
        EXPECT_FALSE(count(query, page)) << query;
    // There is no answer either without a current project or with an empty page.
    EXPECT_FALSE(elsewhere(studio, "beach", std::nullopt, page));
    EXPECT_FALSE(count("beach", {}));
}

// Shots that would be weak hits of a search in their own project never
// count, however weak the page's own shots; the words said, read on screen
// or written in a note count whatever the pictures show.
TEST_F(ElsewhereTest, OnlyShotsWithEvidenceForTheWordsCount) {
    const std::vector<ShotResult> weakPage = resultsOf(shots(current, {0.05f}));
    // 0.06 and 0.08 are above the page's 0.05 and still left out, so a fixed floor applies besides
    // the bar.
    shots(wedding, {0.06f, 0.08f, 0.5f});
    EXPECT_EQ(count("beach", weakPage), (Counted{1, {{"Wedding day", 1}}}));

    // "whale" reaches no picture: every shot's similarity is 0, the page's too.
    EXPECT_FALSE(count("whale", weakPage));
    const std::vector<Shot> rehearsed = shots(rehearsal, {0.7f, 0.2f, 0.3f});
    // The matrix was kept by the counts above; without this step the rehearsal shots would not be
    // in it.
    ++studio.search.indexGeneration;
    const ClipID clip = rehearsed[1].clipID;
    // The first sentence falls in the second shot, 2 to 4 s, and the gull in the third, which
    // therefore does not count yet.
    replaceTranscript(store, clip, {{clip, {2.5, 3.5}, "a whale far out", {}}, {clip, {4.5, 5.5}, "a gull", {}}}, {});
    writeShotAttributes(store, rehearsed[0].id, {}, {{"text", "WHALE WATCH"}});
    // Two shots: one by the text on screen, whose capitals do not matter, and one by the words
    // said.
    EXPECT_EQ(count("whale", weakPage), (Counted{2, {{"Rehearsal", 2}}}));
    insertAnnotation(store, rehearsed[2].id, {4, 5}, "whale breaching", std::nullopt);
    // The note adds the third shot without a new generation, so words are looked up afresh at each
    // count, unlike the vectors.
    EXPECT_EQ(count("whale", weakPage), (Counted{3, {{"Rehearsal", 3}}}));
}

TEST_F(ElsewhereTest, AFirstPageOfOtherProjectsSetsTheBarAtOne) {
    shots(current, {0.9f});
    const std::vector<Shot> others = shots(wedding, {0.99f, 1.0f});
    // The current project has a shot but none on this page, so its 0.9 sets no bar. With the bar
    // at 1, 0.99 misses it and 1.0 reaches it.
    EXPECT_EQ(count("beach", resultsOf(others)), (Counted{1, {{"Wedding day", 1}}}));
}

TEST_F(ElsewhereTest, EqualCountsListTheLaterProjectFirst) {
    const std::vector<ShotResult> page = resultsOf(shots(current, {0.5f}));
    shots(wedding, {0.8f});
    shots(rehearsal, {0.8f});
    // Rehearsal was created after Wedding day, so it leads when both have one shot.
    EXPECT_EQ(count("beach", page), (Counted{2, {{"Rehearsal", 1}, {"Wedding day", 1}}}));
}

TEST_F(ElsewhereTest, TheMatrixIsKeptForOneGenerationAndOneProject) {
    const std::vector<ShotResult> page = resultsOf(shots(current, {0.5f}));
    shots(wedding, {0.8f});
    ASSERT_EQ(count("beach", page)->total, 1);
    shots(wedding, {0.9f});
    // Still 1, because the new shot is not in the kept matrix.
    EXPECT_EQ(count("beach", page)->total, 1);
    ++studio.search.indexGeneration;
    EXPECT_EQ(count("beach", page)->total, 2);

    // Another current project rebuilds it.
    shots(rehearsal, {0.9f});
    // Puts a matrix for another current project in the place of the kept one. The generation stays
    // the same, so the 3 below, with the new rehearsal shot in it, shows that the project alone
    // forces a rebuild.
    loadElsewhereIndex(studio, wedding, {current, rehearsal});
    EXPECT_EQ(count("beach", page)->total, 3);
}

TEST_F(ElsewhereTest, AVectorOfAnotherLengthIsSkippedAndTheRowsStillLineUp) {
    // The store hands over whole vectors only; one of another length is
    // what another embedder would give, so the vectors are made here.
    const auto vector = [](std::int64_t shot, std::size_t length, float first) {
        ShotVector made;
        made.shot.id = ShotID(shot);
        // Ten times the shot id, so a project paired with the wrong row shows up at once.
        made.projectID = ProjectID(shot * 10);
        made.embedding.assign(length, 0.0f);
        made.embedding[0] = first;
        return made;
    };
    const std::shared_ptr<const ElsewhereIndex> index = elsewhereIndexOf(
        {vector(1, 768, 0.1f), vector(2, 767, 0.2f), vector(3, 769, 0.3f), vector(4, 768, 0.9f)}, studio.log);
    ASSERT_EQ(index->shots.size(), 2u);
    EXPECT_EQ(index->shots[0].id, ShotID(1));
    EXPECT_EQ(index->shots[1].id, ShotID(4));
    EXPECT_EQ(index->projects, (std::vector<ProjectID>{ProjectID(10), ProjectID(40)}));
    ASSERT_EQ(index->matrix.size(), 2u * 768);
    EXPECT_FLOAT_EQ(index->matrix[0], 0.1f);
    // The second row starts right after the first 768 values and belongs to shot 4: skipped
    // vectors leave no gap.
    EXPECT_FLOAT_EQ(index->matrix[768], 0.9f);
    // Sizes are in bytes at 4 per float: 767 * 4 = 3068, 769 * 4 = 3076, and 768 * 4 = 3072 is
    // expected.
    EXPECT_TRUE(testing::logged("skipped a vector of 3068 bytes, expected 3072"));
    EXPECT_TRUE(testing::logged("skipped a vector of 3076 bytes, expected 3072"));
}

TEST(ElsewhereSummaryTest, NamesTheFirstProjectAndCountsTheOthers) {
    // The comma in "1,500" depends on the locale.
    const testing::DefaultLocale english("en_US");
    const auto with = [](std::int64_t shots, std::vector<std::string> names) {
        Elsewhere elsewhere{shots, {}};
        // The total is passed separately and each project gets 1, so the sums need not agree; the
        // summary uses the total.
        for (std::size_t i = 0; i < names.size(); ++i)
            elsewhere.projects.push_back({ProjectID{static_cast<std::int64_t>(i + 1)}, names[i], 1});
        return elsewhere;
    };
    EXPECT_EQ(with(5, {"Rehearsal"}).summary(), "5 more in Rehearsal");
    EXPECT_EQ(with(1500, {"Name"}).summary(), "1,500 more in Name");
    EXPECT_EQ(with(37, {"Wedding day", "B"}).summary(), "37 more in Wedding day and 1 other");
    EXPECT_EQ(with(37, {"Wedding day", "B", "C", "D"}).summary(), "37 more in Wedding day and 3 others");
    EXPECT_EQ(with(2, {}).summary(), "2 more in ");

    // Equal by total and project ids in order only.
    Elsewhere renamed = with(5, {"Rehearsal"});
    renamed.projects[0].name = "Other";
    renamed.projects[0].shots = 4;
    EXPECT_EQ(renamed, with(5, {"Rehearsal"}));
    // Values that compare equal must hash alike, so the hash has to leave out names and counts per
    // project too.
    EXPECT_EQ(std::hash<Elsewhere>{}(renamed), std::hash<Elsewhere>{}(with(5, {"Rehearsal"})));
    EXPECT_NE(with(5, {"A", "B"}), with(5, {"A"}));
}

} // namespace
} // namespace tarnix
