#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

Frame frame(double time, std::int64_t crop = 1) { return Frame{time, crop, std::vector<float>(768, static_cast<float>(time))}; }

StudioStore::NewShot newShot(double start, double end) { return {{start, end}, start, std::vector<float>(768, 0.5f)}; }

struct ShotsTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip = studio.addClip(project, "/m/a.mov");

    std::vector<double> frameTimes() {
        std::vector<double> times;
        for (const Frame& f : studio.store->frameSpans(clip)) times.push_back(f.time);
        return times;
    }
    std::vector<double> rerankTimes() {
        std::vector<double> times;
        Statement rows = studio.sql->prepare("SELECT time FROM rerank_frame WHERE clip_id = ? ORDER BY time");
        rows.bind({clip});
        while (rows.step()) times.push_back(rows.real(0));
        return times;
    }
    double indexThrough() { return studio.store->clip(clip)->indexThrough; }
};

TEST_F(ShotsTest, ReplacingShotsDropsWhatHungOnTheOldOnes) {
    const std::vector<Shot> first = studio.store->replaceShotsAndFrames(clip, {frame(1), frame(3, 2)}, {newShot(0, 2), newShot(2, 4)});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].range, (TimeRange{2, 4}));
    EXPECT_EQ(studio.store->shot(first[0].id), first[0]);
    const ShotID old = first[0].id;
    studio.sql->run("INSERT INTO stack (project_id, name, position) VALUES (?, 's', 0)", {project});
    studio.sql->run("INSERT INTO range (stack_id, shot_id, in_s, out_s, position) VALUES (1, ?, 0, 1, 0)", {old});
    studio.sql->run("INSERT INTO annotation (shot_id, start, end, text, created_at) VALUES (?, 0, 1, 'n', 0)", {old});
    studio.sql->run("INSERT INTO face (clip_id, shot_id, time, x, y, w, h, quality, model, embedding) VALUES (?, ?, 1, 0, 0, 1, 1, 1, 'm', x'')", {clip, old});
    studio.store->setShotSeen({old}, true);
    studio.store->writeShotAttributes(old, {{"luma", 1}}, {});
    studio.store->replaceRerankFrames(clip, "rerank", {{1, {1, 2}}});

    const std::vector<Shot> second = studio.store->replaceShots(clip, {newShot(0, 4)});
    EXPECT_EQ(studio.store->shots(clip), second);
    EXPECT_EQ(indexThrough(), 0);
    EXPECT_EQ(frameTimes(), (std::vector<double>{1, 3}));  // frames and rerank frames stay
    EXPECT_EQ(rerankTimes(), (std::vector<double>{1}));
    for (const char* table : {"range", "annotation", "shot_seen", "shot_attr"})
        EXPECT_EQ(studio.text(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    EXPECT_EQ(studio.text("SELECT shot_id FROM face"), "null");
    EXPECT_EQ(studio.store->clipFrameCrops(clip), (std::set<std::int64_t>{1, 2}));
    EXPECT_EQ(studio.store->clipCentreFrames(clip).size(), 1u);

    EXPECT_TRUE(studio.store->replaceShotsAndFrames(clip, {}, {}).empty());
    EXPECT_TRUE(studio.store->shots(clip).empty());
    EXPECT_TRUE(frameTimes().empty());
    EXPECT_EQ(studio.store->rerankModel(clip), "rerank");
    EXPECT_TRUE(studio.store->clipFrameCrops(clip).empty());
    EXPECT_TRUE(studio.store->clipsWithShots().empty());
}

TEST_F(ShotsTest, ShotOfTheWrongWidthIsRefusedBeforeWriting) {
    studio.store->replaceShots(clip, {newShot(0, 1)});
    StudioStore::NewShot narrow = newShot(1, 2);
    narrow.embedding.resize(512);
    EXPECT_THROW(studio.store->replaceShots(clip, {newShot(0, 1), narrow}), Error);
    EXPECT_EQ(studio.store->shots(clip).size(), 1u);
}

TEST_F(ShotsTest, PiecesOfAPassTrimWhatAStoppedPassLeft) {
    // A stopped pass left frames and rerank frames through second 40 while
    // only second 20 was recorded as stored.
    studio.store->writeRerankFrames(clip, {frame(5), frame(15), frame(25), frame(40)},
                                    {{5, {1}}, {15, {1}}, {25, {1}}, {40, {1}}}, "r", 20);
    EXPECT_EQ(indexThrough(), 20);
    EXPECT_EQ(rerankTimes(), (std::vector<double>{5, 15, 25, 40}));
    studio.store->writeRerankFrames(clip, {frame(18), frame(22)}, {{18, {2}}, {22, {2}}}, "r", 30);
    EXPECT_EQ(frameTimes(), (std::vector<double>{5, 15, 18, 22}));
    EXPECT_EQ(rerankTimes(), (std::vector<double>{5, 15, 18, 22}));
    EXPECT_EQ(indexThrough(), 30);
    // No frames and no model: from is through, and index_through still moves.
    studio.store->writeRerankFrames(clip, {}, {{19, {3}}}, std::nullopt, 16);
    EXPECT_EQ(rerankTimes(), (std::vector<double>{5, 15}));
    EXPECT_EQ(indexThrough(), 16);

    studio.store->clearFrameIndex(clip);
    EXPECT_TRUE(frameTimes().empty());
    EXPECT_TRUE(rerankTimes().empty());
    EXPECT_EQ(studio.store->rerankModel(clip), std::nullopt);
}

TEST_F(ShotsTest, RerankRefreshFindsClipsWithoutTheModel) {
    const ClipID other = studio.addClip(project, "/m/b.mov");
    studio.addClip(project, "/m/pending.mov");
    studio.sql->run("UPDATE clip SET index_state = 'indexed' WHERE id IN (?, ?)", {clip, other});
    studio.store->replaceRerankFrames(clip, "v2", {{1, {1, 2, 3}}, {3, {4, 5, 6}}});
    std::vector<ClipID> missing;
    for (const Clip& c : studio.store->clipsMissingRerank(project, "v2")) missing.push_back(c.id);
    EXPECT_EQ(missing, (std::vector<ClipID>{other}));
    EXPECT_EQ(studio.store->clipsMissingRerank(project, "v3").size(), 2u);
    studio.store->replaceRerankFrames(clip, "v2", {});
    EXPECT_TRUE(rerankTimes().empty());
}

TEST_F(ShotsTest, MarksReturnWhatTheyReplaced) {
    const std::vector<Shot> shots = studio.store->replaceShots(clip, {newShot(0, 1), newShot(1, 2)});
    const ShotID a = shots[0].id, b = shots[1].id, ghost(999);
    EXPECT_TRUE(studio.store->setShotsRejected({}, true).empty());
    studio.store->setShotsRejected({a}, true);
    const auto before = studio.store->setShotsRejected({a, b, ghost}, true);
    EXPECT_EQ(before, (std::unordered_map<ShotID, bool>{{a, true}, {b, false}}));
    studio.store->writeShotsRejected(before);
    EXPECT_TRUE(studio.store->shot(a)->rejected);
    EXPECT_FALSE(studio.store->shot(b)->rejected);

    const auto seen = studio.store->setShotSeen({a, ghost, a}, true);
    EXPECT_EQ(seen, (std::unordered_map<ShotID, bool>{{a, true}, {ghost, false}}));  // a's last listing saw the first
    EXPECT_EQ(studio.text("SELECT group_concat(shot_id) FROM shot_seen"), std::to_string(a.raw));
    studio.store->writeShotsSeen({{a, false}, {b, true}});
    EXPECT_EQ(studio.text("SELECT group_concat(shot_id) FROM shot_seen"), std::to_string(b.raw));
}

} // namespace
} // namespace tarnix
