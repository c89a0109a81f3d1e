/*
 * Checks notes on shots from insertion to deletion, and the text search over them, against a fresh
 * studio for each test. Reads by ID, shot and project are compared as whole annotations, and
 * searches are checked again after each change, since the search has to follow edits, deletes and
 * replaced shots. A search gives at most one match per shot, the one with the lowest rank. Words
 * are normally matched as tokens, CJK queries as substrings.
 */
#include <gtest/gtest.h>

#include "store/annotations.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// Each member is built from the ones before it, so their declaration order matters: project, then
// its clip, then the clip's three shots.
struct AnnotationsTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip = studio.addClip(project, "/m/a.mov");
    std::vector<ShotID> shots = studio.addShots(clip, 3);

    // Gives each note a half-second range and a fixed creation time, so that orders which depend
    // on time come out the same on every run.
    Annotation note(ShotID shot, double start, const std::string& text, double created = 10) {
        return insertAnnotation(*studio.store, shot, {start, start + 0.5}, text, std::nullopt, Date{created});
    }

    // The best note's text per shot.
    std::map<std::int64_t, std::string> found(std::string_view query) {
        // Ranks are dropped here, so tests that check them call searchAnnotations directly. A shot
        // without a match has no entry.
        std::map<std::int64_t, std::string> texts;
        for (const auto& [shot, match] : searchAnnotations(*studio.store, query)) texts[shot.raw] = match.text;
        return texts;
    }
};

TEST_F(AnnotationsTest, NotesAreReadByShotByProjectAndById) {
    const Date before = Date::now();
    // No creation time is passed, so the insert stamps the current one; the two clock readings
    // around it bound the result.
    const Annotation stamped = insertAnnotation(*studio.store, shots[0], {0.5, 0.8}, "late start");
    EXPECT_GE(stamped.createdAt.secondsSince1970, before.secondsSince1970);
    EXPECT_LE(stamped.createdAt.secondsSince1970, Date::now().secondsSince1970);
    const Annotation early = note(shots[0], 0.1, "early", 5);
    const Annotation other = note(shots[2], 2, "third shot", 20);
    const ProjectID elsewhere = studio.addProject("Other");
    // This note's creation time of 10 would put it between early (5) and other (20) if the project
    // read let it in.
    note(studio.addShots(studio.addClip(elsewhere, "/m/b.mov"), 1)[0], 0, "elsewhere");

    EXPECT_EQ(annotation(*studio.store, early.id), early);
    EXPECT_EQ(annotation(*studio.store, AnnotationID(999)), std::nullopt);
    // early was inserted second but is listed first, so the order is not that of insertion.
    EXPECT_EQ(annotations(*studio.store, shots[0]), (std::vector<Annotation>{early, stamped}));
    // Project notes run by creation time across shots: 5, 20, then now. The third shot's note
    // therefore precedes a note on the first shot.
    EXPECT_EQ(projectAnnotations(*studio.store, project), (std::vector<Annotation>{early, other, stamped}));

    const auto byShot = annotationsOfShots(*studio.store, {shots[0], shots[1], shots[2]});
    EXPECT_EQ(byShot.size(), 2u); // the shot without notes is absent
    EXPECT_EQ(byShot.at(shots[0]), (std::vector<Annotation>{early, stamped}));
    EXPECT_EQ(byShot.at(shots[2]), std::vector<Annotation>{other});
    EXPECT_TRUE(annotationsOfShots(*studio.store, {}).empty());
}

TEST_F(AnnotationsTest, SearchFollowsEditsDeletesAndRestores) {
    const Annotation kept = note(shots[0], 0, "red umbrella");
    // The capital in the query shows that matching ignores case.
    EXPECT_EQ(found("Umbrella"), (std::map<std::int64_t, std::string>{{shots[0].raw, "red umbrella"}}));

    setAnnotationText(*studio.store, kept.id, "blue kite");
    // The old word has to stop matching as well as the new one start, or the search would still be
    // using the replaced text.
    EXPECT_TRUE(found("umbrella").empty());
    EXPECT_EQ(found("kite").size(), 1u);
    EXPECT_EQ(annotation(*studio.store, kept.id)->range, kept.range);

    deleteAnnotation(*studio.store, kept.id);
    EXPECT_TRUE(found("kite").empty());
    deleteAnnotation(*studio.store, kept.id); // gone already: no error
    // Passing the old ID and creation time brings back the same annotation, so anything that kept
    // the ID finds it again.
    const Annotation restored =
        insertAnnotation(*studio.store, shots[0], kept.range, "blue kite", kept.id, kept.createdAt);
    EXPECT_EQ(restored.id, kept.id);
    EXPECT_EQ(annotation(*studio.store, kept.id), restored);
    EXPECT_EQ(found("kite").size(), 1u);

    // An ID in use is refused even for another shot, and so is a shot that does not exist. Both
    // throw instead of replacing or dropping a note.
    EXPECT_THROW(insertAnnotation(*studio.store, shots[1], kept.range, "x", kept.id), SQLiteError);
    EXPECT_THROW(insertAnnotation(*studio.store, ShotID(999), kept.range, "x"), SQLiteError);
}

TEST_F(AnnotationsTest, NotesGoWithTheirShots) {
    note(shots[1], 1, "harbour at dusk");
    studio.addShots(clip, 2); // reindexing replaces the clip's shots
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM annotation"), "0");
    // The search is checked apart from the table, because entries left behind there would match
    // shots that are gone.
    EXPECT_TRUE(found("harbour").empty());
}

TEST_F(AnnotationsTest, EachShotKeepsItsBestMatch) {
    note(shots[0], 0, "the red car parked in the long street beside the old harbour wall");
    note(shots[0], 0.5, "red car");
    note(shots[1], 1, "a red bicycle");
    const auto matches = searchAnnotations(*studio.store, "red car");
    // Every word is required: "a red bicycle" has no "car", so only the first shot matches.
    ASSERT_EQ(matches.size(), 1u);
    // Both of this shot's notes hold the two words; the short one wins because they make up all of
    // it.
    EXPECT_EQ(matches.at(shots[0]).text, "red car");
    EXPECT_LT(matches.at(shots[0]).rank, 0);
}

TEST_F(AnnotationsTest, QueriesWithoutWordsFindNothingAndStopWordsAloneAreSearched) {
    note(shots[0], 0, "to be or not to be");
    note(shots[1], 1, "it is what it is");
    // Single letters don't count as words. A plain substring search would find "a" and "I" in the
    // second note, in "what" and "it", so these must not fall back to one.
    for (const char* query : {"", "a", "I", "a b", "!?"}) EXPECT_TRUE(found(query).empty()) << query;
    // Both notes consist of very common words, so dropping those from the query would leave
    // nothing to search for.
    EXPECT_EQ(found("it is"), (std::map<std::int64_t, std::string>{{shots[1].raw, "it is what it is"}}));
    EXPECT_EQ(found("to be or not"), (std::map<std::int64_t, std::string>{{shots[0].raw, "to be or not to be"}}));
}

TEST_F(AnnotationsTest, CjkQueriesSearchByLikeAndRankByShareOfTheNote) {
    // 東京 and 東京タワー: unicode61 keeps each run as one token.
    const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";
    const std::string tower = tokyo + "\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC";
    note(shots[0], 0, "we saw " + tower);
    note(shots[0], 0.2, tokyo);
    note(shots[1], 1, "night " + tower);
    note(shots[2], 2, "no match");

    // A token search for the shorter word would miss the notes that hold it only inside the longer
    // run, hence the substring match.
    const auto matches = searchAnnotations(*studio.store, tokyo);
    EXPECT_EQ(matches.size(), 2u);
    // The first shot has two matches: the bare word fills its note and ranks -1.0, while the
    // longer note would get -2/12. The lower rank wins.
    EXPECT_EQ(matches.at(shots[0]), (AnnotationMatch{tokyo, -1.0}));
    // The share is counted in characters, not bytes: 2 matched out of 11, six for "night " and
    // five for the longer word.
    EXPECT_DOUBLE_EQ(matches.at(shots[1]).rank, -2.0 / 11.0);
    // Every word must be in the note.
    EXPECT_EQ(found("night " + tokyo), (std::map<std::int64_t, std::string>{{shots[1].raw, "night " + tower}}));
}

} // namespace
} // namespace tarnix
