/*
 * Tests the search over the words of shots, from the building of match expressions and LIKE
 * patterns up to whole queries over text attributes and annotations. Attributes are written for
 * one shot or as a batch, and the word index has to follow when text is rewritten, emptied, rolled
 * back or lost with its shot. found() gives the bare ids of the matching shots, while
 * searchShotText gives a score for each.
 */
#include <gtest/gtest.h>

#include "store/annotations.h"
#include "store/internal/shot_text.h"
#include "store/shot_text.h"
#include "store/shots.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

TEST(SearchWords, MatchExpressionAndLikeForms) {
    // Words are lower-cased, and the quotes make each a plain string, so that a query word such as
    // AND cannot act as an operator.
    EXPECT_EQ(matchExpression("red CAR"), "(\"red\" AND \"car\")");
    // This query leaves no word to look for, which gives an empty expression.
    EXPECT_EQ(matchExpression("a"), "");
    EXPECT_EQ(matchExpression("sea"), "\"sea\"");
    // Joined in halves, in the order given, so that the binds keep theirs.
    EXPECT_EQ(matchExpression("one two three"), "(\"one\" AND (\"two\" AND \"three\"))");
    EXPECT_EQ(likeClauses("text", 2), "(text LIKE ? ESCAPE '\\' AND text LIKE ? ESCAPE '\\')");
    // The wildcards % and _ and the backslash itself get a backslash in front, the character that
    // ESCAPE names above, so they match literally. Only the outer two % signs work as wildcards.
    EXPECT_EQ(likePattern("a%b_c\\"), "%a\\%b\\_c\\\\%");
}

struct ShotTextTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();

    ClipID clipWithShots(const std::string& path, int count) {
        const ClipID clip = studio.addClip(project, path);
        std::vector<NewShot> shots;
        // The shots lie end to end, two seconds each: i = 1 gives 2 to 4 with the time between
        // them, 3. The vector has to be 768 wide, or replaceShots refuses the shot.
        for (int i = 0; i < count; ++i) shots.push_back({{i * 2.0, i * 2.0 + 2}, i * 2.0 + 1, std::vector<float>(768)});
        replaceShots(*studio.store, clip, shots);
        return clip;
    }

    // Collecting into a set lets the tests compare matches without relying on the order they come
    // in.
    std::set<std::int64_t> found(const std::string& text) {
        std::set<std::int64_t> ids;
        for (ShotID id : shotTextMatches(*studio.store, text)) ids.insert(id.raw);
        return ids;
    }
};

TEST_F(ShotTextTest, RewritingTextLeavesOneFindableEntry) {
    const ClipID clip = clipWithShots("/m/a.mov", 2);
    const ShotID shot = shots(*studio.store, clip)[0].id;
    writeShotAttributes(*studio.store, shot, {{"luma", 0.5}}, {{"text", "red car"}});
    // Writing the same key again must take the old words out of the index as well as change the
    // row, or red would still find the shot.
    writeShotAttributes(*studio.store, shot, {}, {{"text", "blue boat"}});
    EXPECT_TRUE(found("red").empty());
    EXPECT_EQ(found("blue boat"), (std::set<std::int64_t>{shot.raw}));
    EXPECT_EQ(searchShotText(*studio.store, "boat").size(), 1u);
    // A match scores below zero, in the manner of SQLite's bm25, where lower is better.
    EXPECT_LT(searchShotText(*studio.store, "boat").at(shot), 0);
    EXPECT_TRUE(found("blue car").empty()); // every word must be there
    writeShotAttributes(*studio.store, shot, {}, {{"text", ""}});
    EXPECT_TRUE(found("blue").empty());
    // A number and a text share one row without clearing each other.
    EXPECT_EQ(studio.text("SELECT num || '/' || text FROM shot_attr WHERE shot_id = ? AND key = 'luma'", {shot}),
              "null");
    // The row still holds the empty text written above, so the number joins it and reads 3.0/. The
    // luma row has no text at all, and joining anything to NULL in SQL gives NULL.
    writeShotAttributes(*studio.store, shot, {{"text", 3.0}}, {});
    EXPECT_EQ(studio.text("SELECT num || '/' || text FROM shot_attr WHERE shot_id = ? AND key = 'text'", {shot}),
              "3.0/");
}

TEST_F(ShotTextTest, ApostropheWordsAndStopWordQueries) {
    const ClipID clip = clipWithShots("/m/a.mov", 2);
    const std::vector<Shot> shots = tarnix::shots(*studio.store, clip);
    writeAttributesOfShots(*studio.store, {{shots[0].id, {}, {{"text", "don t stop the and of"}}},
                                           {shots[1].id, {}, {{"text", "the end"}}}});
    // The text is stored as don and t, and the apostrophe in the query must not keep it from being
    // found.
    EXPECT_EQ(found("don't"), (std::set<std::int64_t>{shots[0].id.raw}));
    // Stop words count when the query has nothing else, and all of them are required: the second
    // shot has "the" but neither of the others.
    EXPECT_EQ(found("the and of"), (std::set<std::int64_t>{shots[0].id.raw}));
    EXPECT_TRUE(searchShotText(*studio.store, "I").empty());
}

TEST_F(ShotTextTest, AQueryOfThousandsOfWordsAnswersOverTextAndNotes) {
    const ClipID clip = clipWithShots("/m/a.mov", 2);
    const std::vector<Shot> shots = tarnix::shots(*studio.store, clip);
    writeShotAttributes(*studio.store, shots[1].id, {}, {{"text", "sunset over the harbour"}});
    insertAnnotation(*studio.store, shots[0].id, {0, 1}, "\u6D77\u8FB9\u7684\u65E5\u843D");
    // Full-text words, and CJK words, which are matched by LIKE clauses.
    std::string words, cjk;
    // This makes 3000 full-text words and 1500 CJK ones. Joined one after another, 3000 terms
    // would nest far beyond the 1000 levels SQLite allows an expression by default; joined in
    // halves they nest about 12 deep.
    for (int i = 0; i < 1500; ++i) {
        words += i % 2 ? "sunset harbour " : "harbour sunset ";
        cjk += i % 2 ? "\u6D77\u8FB9 " : "\u65E5\u843D ";
    }
    EXPECT_EQ(found(words), (std::set<std::int64_t>{shots[1].id.raw}));
    EXPECT_EQ(searchShotText(*studio.store, words).size(), 1u);
    const auto notes = searchAnnotations(*studio.store, cjk);
    // The note has no spaces, and each CJK word is found as a run of characters inside it.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes.contains(shots[0].id));
}

TEST_F(ShotTextTest, BatchFailureWritesNothing) {
    const ClipID clip = clipWithShots("/m/a.mov", 1);
    const ShotID shot = shots(*studio.store, clip)[0].id;
    writeShotAttributes(*studio.store, shot, {}, {{"text", "harbour"}});
    // The first entry is valid and would replace harbour with lighthouse. The second names a shot
    // that does not exist, and its failure must undo the first, in the rows and in the word index.
    EXPECT_THROW(
        writeAttributesOfShots(*studio.store, {{shot, {}, {{"text", "lighthouse"}}}, {ShotID(999), {{"luma", 1}}, {}}}),
        SQLiteError);
    EXPECT_EQ(found("harbour"), (std::set<std::int64_t>{shot.raw}));
    EXPECT_TRUE(found("lighthouse").empty());
}

// SQLite hands a deleted shot's id to the next shot inserted; the new shot
// must not inherit the old one's words, whichever way the old one went.
TEST_F(ShotTextTest, DeletedShotsLeaveNoWordsBehind) {
    // Called before any row goes, because the plain DELETE statements below do not pass through
    // the store's functions.
    keepShotTextInStep(*studio.sql);
    // The last entry is not SQL: it selects the replaceShots branch in the loop.
    const std::string deletes[] = {"DELETE FROM clip WHERE id = ?", "DELETE FROM project WHERE id = ?",
                                   "DELETE FROM shot WHERE clip_id = ?", "replace"};
    int clips = 0;
    for (const std::string& remove : deletes) {
        const ClipID old = clipWithShots("/m/" + std::to_string(clips++) + ".mov", 1);
        const ShotID oldShot = shots(*studio.store, old)[0].id;
        writeShotAttributes(*studio.store, oldShot, {}, {{"text", "zebra crossing"}});
        const bool wholeProject = remove.find("project") != std::string::npos;
        if (remove == "replace")
            replaceShots(*studio.store, old, {});
        else
            studio.sql->run(remove, {wholeProject ? project.raw : old.raw});
        // The project itself was deleted in this round, and the clips added from here on need one
        // to belong to.
        if (wholeProject) project = studio.addProject();

        const ShotID fresh = shots(*studio.store, clipWithShots("/m/" + std::to_string(clips++) + ".mov", 1))[0].id;
        // Without the same id the next check would prove nothing, as words left under another id
        // could not reach this shot.
        EXPECT_EQ(fresh.raw, oldShot.raw) << remove; // the id came back
        EXPECT_TRUE(found("zebra").empty()) << remove;
        writeShotAttributes(*studio.store, fresh, {}, {{"text", "quiet street"}});
        EXPECT_EQ(found("quiet"), (std::set<std::int64_t>{fresh.raw})) << remove;
        // Leaves no shots for the next round, so that the id comes back there too, and checks a
        // delete that names no clip.
        studio.sql->run("DELETE FROM clip");
        EXPECT_TRUE(found("quiet").empty()) << remove;
    }
}

TEST_F(ShotTextTest, ListingsOfAttributes) {
    const ClipID moved = clipWithShots("/m/a.mov", 2);
    const ClipID still = clipWithShots("/m/b.mov", 2);
    const ClipID audio = clipWithShots("/m/c.wav", 1);
    studio.sql->run("UPDATE clip SET index_state = 'indexed'");
    studio.sql->run("UPDATE clip SET kind = 'audio' WHERE id = ?", {audio});
    for (const Shot& shot : shots(*studio.store, moved))
        writeShotAttributes(*studio.store, shot.id, {{"moved", 1}}, {{"person", "Ann"}});
    writeShotAttributes(*studio.store, shots(*studio.store, still)[0].id, {{"moved", 0}, {"speaker", 2}}, {});

    // The listed clip has moved 0 on one shot and no such attribute on the other. The clip with 1
    // on both shots is left out, and so is the audio clip, though it has no moved attribute
    // either.
    EXPECT_EQ(videoClipsNotMoved(*studio.store), (std::vector<ClipID>{still}));
    EXPECT_EQ(allShotIDs(*studio.store).size(), 5u);
    const auto texts = shotTexts(*studio.store, {"person", "speaker", "nobody"});
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.at("person").size(), 2u);
    // The speaker was written as a number only, and its text reads as empty rather than being left
    // out. The key that no shot has gets no entry.
    EXPECT_EQ(texts.at("speaker").begin()->second, "");
    EXPECT_TRUE(shotTexts(*studio.store, {}).empty());
    // The result is the number of shots that lost the attribute, so a second call gives 0.
    EXPECT_EQ(deleteShotAttribute(*studio.store, "person"), 2);
    EXPECT_EQ(deleteShotAttribute(*studio.store, "person"), 0);
}

} // namespace
} // namespace tarnix
