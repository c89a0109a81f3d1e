/*
 * Tests how a clip's shots, frames and rerank frames are written and replaced, and how the marks
 * on shots are set and undone. Pictures are stored piece by piece, each piece moving indexThrough,
 * the point a stopped read resumes from; shots are written separately and may be replaced by a
 * later read. The tests pin down what each of these writes removes, keeps or carries over, from
 * ranges and annotations to feedback, looking through the store's readers and with plain SQL.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "store/annotations.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/frames.h"
#include "store/shot_text.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// The vector is filled with the frame's own time, so frames of different times differ in content
// too.
Frame frame(double time, std::int64_t crop = 1) {
    return Frame{time, crop, std::vector<float>(768, static_cast<float>(time))};
}

NewShot newShot(double start, double end) { return {{start, end}, start, std::vector<float>(768, 0.5f)}; }

struct ShotsTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip = studio.addClip(project, "/m/a.mov");

    std::vector<double> frameTimes() {
        std::vector<double> times;
        for (const Frame& f : frameSpans(*studio.store, clip)) times.push_back(f.time);
        return times;
    }
    std::vector<double> rerankTimes() {
        std::vector<double> times;
        Statement rows = studio.sql->prepare("SELECT time FROM rerank_frame WHERE clip_id = ? ORDER BY time");
        rows.bind({clip});
        while (rows.step()) times.push_back(rows.real(0));
        return times;
    }
    // The member named clip hides the store function of that name, hence the qualified call.
    double indexThrough() { return tarnix::clip(*studio.store, clip)->indexThrough; }
};

TEST_F(ShotsTest, ReplacingShotsDropsWhatHungOnTheOldOnes) {
    const std::vector<Shot> first =
        replaceShotsAndFrames(*studio.store, clip, {frame(1), frame(3, 2)}, {newShot(0, 2), newShot(2, 4)});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].range, (TimeRange{2, 4}));
    EXPECT_EQ(shot(*studio.store, first[0].id), first[0]);
    const ShotID old = first[0].id;
    // This is the first stack in the store, so the range below can name it by the id 1.
    studio.sql->run("INSERT INTO stack (project_id, name, position) VALUES (?, 's', 0)", {project});
    studio.sql->run("INSERT INTO range (stack_id, shot_id, in_s, out_s, position) VALUES (1, ?, 0, 1, 0)", {old});
    studio.sql->run("INSERT INTO annotation (shot_id, start, end, text, created_at) VALUES (?, 0, 1, 'n', 0)", {old});
    studio.sql->run("INSERT INTO face (clip_id, shot_id, time, x, y, w, h, quality, model, embedding) VALUES (?, ?, 1, "
                    "0, 0, 1, 1, 1, 'm', x'')",
                    {clip, old});
    setShotSeen(*studio.store, {old}, true);
    writeShotAttributes(*studio.store, old, {{"luma", 1}}, {});
    replaceRerankFrames(*studio.store, clip, "rerank", {{1, {1, 2}}});

    // The old shot now has a range, an annotation, a face, a seen mark and an attribute hanging on
    // it. Replacing the shots removes the rows that mean nothing without the shot, while the
    // pictures, which belong to the clip, are left alone.
    const std::vector<Shot> second = replaceShots(*studio.store, clip, {newShot(0, 4)});
    EXPECT_EQ(shots(*studio.store, clip), second);
    EXPECT_EQ(indexThrough(), 0);
    EXPECT_EQ(frameTimes(), (std::vector<double>{1, 3})); // frames and rerank frames stay
    EXPECT_EQ(rerankTimes(), (std::vector<double>{1}));
    for (const char* table : {"range", "annotation", "shot_seen", "shot_attr"})
        EXPECT_EQ(studio.text(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    // A face belongs to the clip as well, so its row stays and only loses its shot.
    EXPECT_EQ(studio.text("SELECT shot_id FROM face"), "null");
    EXPECT_EQ(clipFrameCrops(*studio.store, clip), (std::set<std::int64_t>{1, 2}));
    // The two frames have crops 1 and 2, and just one of them counts as a centre frame.
    EXPECT_EQ(clipCentreFrames(*studio.store, clip).size(), 1u);

    // Unlike replaceShots, this call replaces the frames too, so two empty lists clear both. The
    // rerank model is not touched by it.
    EXPECT_TRUE(replaceShotsAndFrames(*studio.store, clip, {}, {}).empty());
    EXPECT_TRUE(shots(*studio.store, clip).empty());
    EXPECT_TRUE(frameTimes().empty());
    EXPECT_EQ(rerankModel(*studio.store, clip), "rerank");
    EXPECT_TRUE(clipFrameCrops(*studio.store, clip).empty());
    EXPECT_TRUE(clipsWithShots(*studio.store).empty());
}

TEST_F(ShotsTest, ShotOfTheWrongWidthIsRefusedBeforeWriting) {
    replaceShots(*studio.store, clip, {newShot(0, 1)});
    NewShot narrow = newShot(1, 2);
    narrow.embedding.resize(512);
    // The bad shot is second in the list, so the widths must be checked for the whole list before
    // the stored shot is deleted. The type is Error and not SQLiteError, as the store itself
    // refuses.
    EXPECT_THROW(replaceShots(*studio.store, clip, {newShot(0, 1), narrow}), Error);
    EXPECT_EQ(shots(*studio.store, clip).size(), 1u);
}

TEST_F(ShotsTest, PiecesOfAPassTrimWhatAStoppedPassLeft) {
    // A stopped pass left frames and rerank frames through second 40 while
    // only second 20 was recorded as stored.
    writeRerankFrames(*studio.store, clip, {frame(5), frame(15), frame(25), frame(40)},
                      {{5, {1}}, {15, {1}}, {25, {1}}, {40, {1}}}, "r", 20);
    EXPECT_EQ(indexThrough(), 20);
    EXPECT_EQ(rerankTimes(), (std::vector<double>{5, 15, 25, 40}));
    // The frames at 25 and 40 lie past this piece's first frame, 18, and have to go before it is
    // written, or leftovers of the stopped pass would mix with the new one. Those at 5 and 15 come
    // before it and stay.
    writeRerankFrames(*studio.store, clip, {frame(18), frame(22)}, {{18, {2}}, {22, {2}}}, "r", 30);
    EXPECT_EQ(frameTimes(), (std::vector<double>{5, 15, 18, 22}));
    EXPECT_EQ(rerankTimes(), (std::vector<double>{5, 15, 18, 22}));
    EXPECT_EQ(indexThrough(), 30);
    // No frames and no model: from is through, and index_through still moves.
    writeRerankFrames(*studio.store, clip, {}, {{19, {3}}}, std::nullopt, 16);
    // The rerank frame at 19 is not stored, as there is no model to file it under. The ones at 18
    // and 22 lie past 16 and go, and the resume point moves back from 30 to 16.
    EXPECT_EQ(rerankTimes(), (std::vector<double>{5, 15}));
    EXPECT_EQ(indexThrough(), 16);

    clearFrameIndex(*studio.store, clip);
    EXPECT_TRUE(frameTimes().empty());
    EXPECT_TRUE(rerankTimes().empty());
    // Clearing forgets the model as well as the frames.
    EXPECT_EQ(rerankModel(*studio.store, clip), std::nullopt);
}

TEST_F(ShotsTest, RerankRefreshFindsClipsWithoutTheModel) {
    const ClipID other = studio.addClip(project, "/m/b.mov");
    studio.addClip(project, "/m/pending.mov");
    // The third clip is left out on purpose: it is not indexed yet, so it must not be listed as
    // lacking the model.
    studio.sql->run("UPDATE clip SET index_state = 'indexed' WHERE id IN (?, ?)", {clip, other});
    replaceRerankFrames(*studio.store, clip, "v2", {{1, {1, 2, 3}}, {3, {4, 5, 6}}});
    std::vector<ClipID> missing;
    for (const Clip& c : clipsMissingRerank(*studio.store, project, "v2")) missing.push_back(c.id);
    EXPECT_EQ(missing, (std::vector<ClipID>{other}));
    // Frames made with v2 do not count for v3, so both indexed clips are listed.
    EXPECT_EQ(clipsMissingRerank(*studio.store, project, "v3").size(), 2u);
    replaceRerankFrames(*studio.store, clip, "v2", {});
    EXPECT_TRUE(rerankTimes().empty());
}

TEST_F(ShotsTest, MarksReturnWhatTheyReplaced) {
    const std::vector<Shot> shots = replaceShots(*studio.store, clip, {newShot(0, 1), newShot(1, 2)});
    const ShotID a = shots[0].id, b = shots[1].id, ghost(999);
    EXPECT_TRUE(setShotsRejected(*studio.store, {}, true).empty());
    // Rejecting a beforehand gives the next call one shot that already has the mark and one that
    // does not.
    setShotsRejected(*studio.store, {a}, true);
    const ShotPlace atA = placeOf(shots[0]), atB = placeOf(shots[1]);
    // Sorting by shot id keeps the comparison below from relying on the order in which the marks
    // are returned.
    const auto byShot = [](std::vector<ShotMark> marks) {
        std::sort(marks.begin(), marks.end(),
                  [](const ShotMark& x, const ShotMark& y) { return x.place.shot.raw < y.place.shot.raw; });
        return marks;
    };
    // The call returns the marks as they stood before it, a true and b false, and nothing for the
    // id without a shot.
    const auto before = setShotsRejected(*studio.store, {a, b, ghost}, true);
    EXPECT_EQ(byShot(before), (std::vector<ShotMark>{{atA, true}, {atB, false}}));
    // What the setter returned is what this function takes, so passing it back undoes the call: b
    // is no longer rejected, while a, rejected before it, stays so.
    EXPECT_EQ(writeShotsRejected(*studio.store, before), (std::unordered_map<ShotID, bool>{{a, true}, {b, false}}));
    EXPECT_TRUE(shot(*studio.store, a)->rejected);
    EXPECT_FALSE(shot(*studio.store, b)->rejected);

    const auto seen = setShotSeen(*studio.store, {a, ghost, a}, true);
    // a's mark from before the call, not the one its second listing found.
    EXPECT_EQ(seen, (std::vector<ShotMark>{{atA, false}}));
    EXPECT_EQ(studio.text("SELECT group_concat(shot_id) FROM shot_seen"), std::to_string(a.raw));
    // Each shot gets its own value, so one call can clear a and mark b. Being seen is stored as
    // the presence of a row, which is why a disappears from the table.
    writeShotsSeen(*studio.store, {{atA, false}, {atB, true}});
    EXPECT_EQ(studio.text("SELECT group_concat(shot_id) FROM shot_seen"), std::to_string(b.raw));
}

// What a read again does with the user's work on the old shots, decided as
// the new ones are written. The old shots are 0-4 and 4-8; the work is a
// select at 5-6, a note at 1-2, a reject and a seen mark on 0-4 and search
// feedback on 4-8.
struct ReadAgainCase {
    const char* name;
    ReadAgain why;
    std::vector<NewShot> read;
    // True when the old shots stay and those just read are not written; the ranges below are then
    // the old ones.
    bool kept;
    // The new shots' ranges that hold the select, the note and the feedback,
    // and the ranges marked rejected and seen; nothing when the work went.
    std::optional<TimeRange> select, note, feedback;
    std::vector<TimeRange> rejected, seen;
};

TEST_F(ShotsTest, AReadAgainDropsTheUsersWorkOnlyWhenTheUserAskedForIt) {
    // A select or a note goes to the new shot that covers its own time: with cuts at 3 and 8, the
    // select at 5-6 lands in 3-8 and the note at 1-2 in 0-3. Feedback has no time of its own and
    // follows the old shot 4-8. For the marks, touching the old shot is not enough: 3-8 shares the
    // second from 3 to 4 with the rejected shot and stays unmarked, while both halves of a cut
    // shot, and a shot that swallows the old one whole, take its marks.
    const std::vector<ReadAgainCase> cases = {
        {"the user's reindex drops it", ReadAgain::asked, {newShot(0, 10)}, false, {}, {}, {}, {}, {}},
        {"a longer read of the same take carries it",
         ReadAgain::grown,
         {newShot(0, 3), newShot(3, 8), newShot(8, 12)},
         false,
         TimeRange{3, 8},
         TimeRange{0, 3},
         TimeRange{3, 8},
         {{0, 3}},
         {{0, 3}}},
        {"a shot beginning just before the old one ends takes none of its marks",
         ReadAgain::grown,
         {newShot(0, 3.98), newShot(3.98, 8), newShot(8, 12)},
         false,
         TimeRange{3.98, 8},
         TimeRange{0, 3.98},
         TimeRange{3.98, 8},
         {{0, 3.98}},
         {{0, 3.98}}},
        {"an old shot cut in two marks both halves",
         ReadAgain::grown,
         {newShot(0, 2), newShot(2, 4), newShot(4, 8)},
         false,
         TimeRange{4, 8},
         TimeRange{0, 2},
         TimeRange{4, 8},
         {{0, 2}, {2, 4}},
         {{0, 2}, {2, 4}}},
        {"shots merged carry the marks of each",
         ReadAgain::grown,
         {newShot(0, 12)},
         false,
         TimeRange{0, 12},
         TimeRange{0, 12},
         TimeRange{0, 12},
         {{0, 12}},
         {{0, 12}}},
        {"another take keeps the old shots with it",
         ReadAgain::replaced,
         {newShot(0, 2)},
         true,
         TimeRange{4, 8},
         TimeRange{0, 4},
         TimeRange{4, 8},
         {{0, 4}},
         {{0, 4}}},
        {"nothing read to carry it onto keeps the old shots",
         ReadAgain::grown,
         {},
         true,
         TimeRange{4, 8},
         TimeRange{0, 4},
         TimeRange{4, 8},
         {{0, 4}},
         {{0, 4}}},
    };
    // Stamp and content both differ from those set on each clip below, so the file on record tells
    // which read the shots come from.
    const ReadFile newFile{FileStamp{20, 2000}, "new content"};
    for (const ReadAgainCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipID take = studio.addClip(project, std::string("/m/") + c.name + ".mov");
        setFileStamp(*studio.store, take, FileStamp{10, 1000}, "old content");
        const std::vector<Shot> old = replaceShots(*studio.store, take, {newShot(0, 4), newShot(4, 8)});
        const Stack stack = insertStack(*studio.store, project, c.name, std::nullopt);
        const Range select =
            insertRange(*studio.store, stack.id, old[1].id, {5, 6}, std::nullopt, std::nullopt, std::nullopt);
        const Annotation note = insertAnnotation(*studio.store, old[0].id, {1, 2}, "the gull");
        setShotsRejected(*studio.store, {old[0].id}, true);
        setShotSeen(*studio.store, {old[0].id}, true);
        studio.sql->run(
            "INSERT INTO feedback (query, query_vec, shot_id, positive, created) VALUES ('q', x'', ?, 1, 0)",
            {old[1].id});
        // The feedback went in by plain SQL, so its id is read back as that of the newest row.
        const std::int64_t feedback = std::stoll(studio.text("SELECT max(id) FROM feedback"));
        // The reason is given here and not to writeReadShots, so the reset has to come first: it
        // settles whether the write drops, carries or keeps the work.
        ASSERT_TRUE(resetForReindex(*studio.store, take, Date::now(), c.why));

        const WrittenShots written = writeReadShots(*studio.store, take, c.read, newFile);
        EXPECT_EQ(written.kept, c.kept);
        // The result lists the shots that now stand, whether they were just written or kept from
        // before.
        EXPECT_EQ(written.shots, shots(*studio.store, take));
        const auto rangeOf = [&](std::optional<std::int64_t> shotID) -> std::optional<TimeRange> {
            if (!shotID) return std::nullopt;
            // An id that points at no shot makes value() throw, so a dangling reference fails the
            // case instead of passing as dropped work.
            return shot(*studio.store, ShotID(*shotID)).value().range;
        };
        const auto shotOf = [&](const std::string& query, std::int64_t id) -> std::optional<std::int64_t> {
            // The fixture answers "no row" when the row itself is gone, which is what dropped work
            // looks like.
            const std::string found = studio.text(query, {id});
            return found == "no row" ? std::nullopt : std::optional(std::stoll(found));
        };
        EXPECT_EQ(rangeOf(shotOf("SELECT shot_id FROM range WHERE id = ?", select.id.raw)), c.select);
        EXPECT_EQ(rangeOf(shotOf("SELECT shot_id FROM annotation WHERE id = ?", note.id.raw)), c.note);
        EXPECT_EQ(rangeOf(shotOf("SELECT shot_id FROM feedback WHERE id = ?", feedback)), c.feedback);
        // Times are in seconds of the clip, not of the shot, so they must stay the same when the
        // work moves to a shot that starts elsewhere. In the case where the work went there is no
        // row to read.
        if (c.select) {
            EXPECT_EQ(studio.text("SELECT in_s || '-' || out_s FROM range WHERE id = ?", {select.id}), "5.0-6.0");
            EXPECT_EQ(studio.text("SELECT start || '-' || end FROM annotation WHERE id = ?", {note.id}), "1.0-2.0");
        }
        std::vector<TimeRange> rejected, seen;
        for (const Shot& now : written.shots) {
            if (now.rejected) rejected.push_back(now.range);
            if (studio.text("SELECT COUNT(*) FROM shot_seen WHERE shot_id = ?", {now.id}) == "1")
                seen.push_back(now.range);
        }
        EXPECT_EQ(rejected, c.rejected);
        EXPECT_EQ(seen, c.seen);
        // Only shots kept for the work keep the file they were cut from, and
        // only other content is said changed.
        const KeptFile file = keptFile(*studio.store, take).value();
        EXPECT_EQ(file.fingerprint, c.kept ? "old content" : "new content");
        // In the last case the old shots are kept too, but the reason is grown, so the file is not
        // reported as changed.
        EXPECT_EQ(file.changed, c.kept && c.why == ReadAgain::replaced);
    }
}

TEST_F(ShotsTest, WritingTheShotsKeepsTheResumePoint) {
    // The resume point is the end of the piece, 40, and not the time of its last frame, 31.
    writeRerankFrames(*studio.store, clip, {frame(1), frame(31)}, {}, std::nullopt, 40);
    replaceShots(*studio.store, clip, {newShot(0, 40)});
    EXPECT_EQ(indexThrough(), 40) << "an end once the pictures are read resumes past them";
}

} // namespace
} // namespace tarnix
