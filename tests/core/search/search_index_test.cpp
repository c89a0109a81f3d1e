/*
 * Checks the scores, derived values and updates of SearchIndex with numbers that can be worked out
 * by hand. Vectors lie along the first axis, so a row's similarity to the shared query is simply
 * the value it was made with. shotEntry and frameMatrix turn such values into index inputs, which
 * build makes into an index to be scored, folded or flagged. Entries are addressed by their
 * position in the index, while flags and folds go by shot and clip ids, so several tests check
 * that the two stay matched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/search/search_index.h"

namespace tarnix {
namespace {

// A vector along the first axis: its dot product with the query e0 is the value.
std::vector<float> along(float value, std::size_t length = SearchIndex::dim) {
    std::vector<float> vector(length, 0.0f);
    vector[0] = value;
    return vector;
}

struct FrameSpec {
    double time;
    std::uint8_t crop;
    float score;
};

// Frames are laid end to end, one row of SearchIndex::dim values each, with times and crops in the
// same order. An entry picks its frames by row number, so the three arrays must grow together.
std::shared_ptr<const FrameMatrix> frameMatrix(const std::vector<FrameSpec>& frames) {
    auto matrix = std::make_shared<FrameMatrix>();
    for (const FrameSpec& frame : frames) {
        matrix->times.push_back(frame.time);
        matrix->crops.push_back(frame.crop);
        const std::vector<float> vector = along(frame.score);
        matrix->values.insert(matrix->values.end(), vector.begin(), vector.end());
    }
    return matrix;
}

// The frames are the half-open run of rows from begin to end. The defaults, no matrix and 0 to 0,
// make a shot with nothing but its mean vector.
IndexEntry shotEntry(std::int64_t clip, std::int64_t shot, TimeRange range, float mean,
                     std::shared_ptr<const FrameMatrix> frames = {}, std::size_t begin = 0, std::size_t end = 0) {
    IndexEntry entry;
    entry.clip.id = ClipID{clip};
    entry.clip.projectID = ProjectID{1};
    entry.shot.id = ShotID{shot};
    entry.shot.clipID = entry.clip.id;
    entry.shot.range = range;
    entry.embedding = along(mean);
    entry.frames = {std::move(frames), begin, end};
    return entry;
}

const std::vector<float> query = along(1.0f);

TEST(SearchIndexTest, EmptyIndexAnswersNothing) {
    const SearchIndex index;
    EXPECT_TRUE(index.empty());
    EXPECT_TRUE(index.shotScores(query, RankingOptions{}).empty());
    // One list for each query is returned even by an empty index, which is why front() may be
    // called here.
    EXPECT_TRUE(index.meanSimilarities({query}).front().empty());
    EXPECT_TRUE(index.transcriptScores(query).empty());
}

TEST(SearchIndexTest, LeavesOutShotsWhoseVectorIsNotOfTheIndexLength) {
    IndexInputs inputs;
    inputs.entries = {shotEntry(1, 1, {0, 2}, 0.5f), shotEntry(1, 2, {2, 4}, 0.25f), shotEntry(1, 3, {4, 6}, 0.75f)};
    // One value short of the index length, which is enough for the shot to be left out without
    // failing the build.
    inputs.entries[1].embedding = along(0.25f, 767);
    const SearchIndex index = SearchIndex::build(inputs);
    ASSERT_EQ(index.size(), 2u);
    // Position 1 now belongs to shot 3, with mean 0.75. Its products with the rows kept are 0.75 *
    // 0.5 = 0.375 and 0.75 * 0.75 = 0.5625; a row left behind by shot 2 would bring in 0.25. These
    // values are exact in binary, so they can be compared with ==.
    EXPECT_EQ(index.entry(1).shot.id, ShotID{3});
    // The rows after the left-out shot still line up with their entries.
    EXPECT_EQ(index.meanSimilarities({index.exampleMean({1})}).front(), (std::vector<float>{0.375f, 0.5625f}));
}

TEST(SearchIndexTest, ShotScoresPoolFramesAndBlendTheMean) {
    const auto frames = frameMatrix({{0, 1, 0.2f}, {1, 1, 0.8f}, {2, 1, 0.8f}});
    IndexInputs inputs;
    // The second shot has a matrix but an empty run, 3 to 3, and must be scored as one without
    // frames.
    inputs.entries = {shotEntry(1, 1, {0, 3}, 0.5f, frames, 0, 3), shotEntry(1, 2, {3, 4}, 0.4f, frames, 3, 3)};
    const SearchIndex index = SearchIndex::build(inputs);
    struct Case {
        std::string name;
        RankingOptions::Pooling pooling;
        std::int64_t topK;
        float temperature;
        float poolWeight;
        double pooled;
    };
    // The soft maximum is the peak plus the log of the mean of exp(temperature * (score - peak)),
    // divided by the temperature. For 0.2, 0.8 and 0.8 at temperature 10 the low frame adds
    // exp(-6), and the result is about 0.76.
    const double lse = 0.8 + std::log((std::exp(-6.0) + 2) / 3) / 10;
    // A temperature of -1 is raised to 0.001, giving the exponent 0.001 * -0.6. That close to zero
    // the soft maximum nears the plain mean of the frames, 0.6.
    const double lseCold = 0.8 + std::log((std::exp(-0.0006) + 2) / 3) / 0.001;
    for (const Case& c :
         std::vector<Case>{{"max", RankingOptions::Pooling::max, 3, 10, 0.6f, 0.8},
                           {"top 3", RankingOptions::Pooling::topk, 3, 10, 0.6f, 0.6},
                           {"top 9 takes all", RankingOptions::Pooling::topk, 9, 10, 0.6f, 0.6},
                           {"top 0 takes the best", RankingOptions::Pooling::topk, 0, 10, 0.6f, 0.8},
                           {"lse", RankingOptions::Pooling::lse, 3, 10, 0.6f, lse},
                           {"lse floors the temperature", RankingOptions::Pooling::lse, 3, -1, 0.6f, lseCold},
                           {"pooled alone", RankingOptions::Pooling::max, 3, 10, 1.0f, 0.8},
                           {"mean alone", RankingOptions::Pooling::max, 3, 10, 0.0f, 0.8}}) {
        SCOPED_TRACE(c.name);
        RankingOptions options;
        options.pooling = c.pooling;
        options.topK = c.topK;
        options.temperature = c.temperature;
        options.poolWeight = c.poolWeight;
        options.hintRange = false;
        const auto scores = index.shotScores(query, options);
        ASSERT_EQ(scores.size(), 2u);
        // With the "max" case, 0.6 * 0.8 + 0.4 * 0.5 = 0.68. At weight 0 the score is the mean
        // alone, 0.5, yet the hit time below still comes from the frames.
        EXPECT_NEAR(scores[0].score, c.poolWeight * c.pooled + (1 - c.poolWeight) * 0.5, 1e-5);
        // The earlier of two equal peaks.
        EXPECT_EQ(scores[0].hitTime, 1.0);
        EXPECT_FALSE(scores[0].hitRange);
        // Without frames the mean counts in full, not scaled down by 1 - poolWeight.
        EXPECT_FLOAT_EQ(scores[1].score, 0.4f);
        EXPECT_FALSE(scores[1].hitTime);
    }
}

TEST(SearchIndexTest, CropsAndPersonTimesChooseTheFramesThatCount) {
    // The best row of all, 0.95, is not a centre crop, and the same instant has a centre row of
    // 0.2, so the score tells which crops were read.
    const auto frames = frameMatrix({{0, 1, 0.9f}, {1, 1, 0.1f}, {2, 1, 0.3f}, {3, 2, 0.95f}, {3, 1, 0.2f}});
    IndexInputs inputs;
    inputs.entries = {shotEntry(1, 1, {0, 4}, 0.0f, frames, 0, 5)};
    const SearchIndex index = SearchIndex::build(inputs);
    RankingOptions options;
    options.pooling = RankingOptions::Pooling::max;
    options.poolWeight = 1;
    options.hintRange = false;
    options.personWindow = 0.4;
    struct Case {
        std::string name;
        RankingOptions::Crops crops;
        std::vector<double> personTimes;
        float score;
        double hitTime;
    };
    // Person times that match no frame, such as 9 s, are ignored instead of emptying the shot.
    // With people at 1 s and 3 s the row at 2 s lies outside the window of 0.4 s; were it read,
    // its 0.3 would beat the 0.2 expected.
    for (const Case& c : std::vector<Case>{
             {"all crops", RankingOptions::Crops::all, {}, 0.95f, 3},
             {"centre crops", RankingOptions::Crops::centre, {}, 0.9f, 0},
             {"people nowhere", RankingOptions::Crops::centre, {9}, 0.9f, 0},
             {"people everywhere", RankingOptions::Crops::centre, {0, 1, 2, 3}, 0.9f, 0},
             // Rows 1 to 3 remain, the middle one masked.
             {"people at 1 and 3", RankingOptions::Crops::centre, {1, 3}, 0.2f, 3},
         }) {
        SCOPED_TRACE(c.name);
        options.crops = c.crops;
        // The person times are keyed by the entry's position in the index, here 0, and not by its
        // shot id. An empty list filters nothing.
        const auto scores = index.shotScores(query, options, {{0, c.personTimes}});
        EXPECT_FLOAT_EQ(scores[0].score, c.score);
        EXPECT_EQ(scores[0].hitTime, c.hitTime);
    }
}

TEST(SearchIndexTest, HitRangeWidensAOneFrameRunWithinTheShot) {
    const auto frames = frameMatrix({{10, 1, 0.1f}, {11, 1, 0.9f}, {12, 1, 0.1f}, {13, 1, 0.1f}});
    IndexInputs inputs;
    inputs.entries = {shotEntry(1, 1, {10, 20}, 0.0f, frames, 0, 4), shotEntry(1, 2, {10.5, 11.5}, 0.0f, frames, 1, 2)};
    const SearchIndex index = SearchIndex::build(inputs);
    RankingOptions options;
    options.hintMin = 2;
    options.hintMax = 8;
    const auto scores = index.shotScores(query, options);
    // The peak at 11 s is a run of one frame, widened to the two-second minimum as 10 to 12. The
    // second shot lasts one second, so its bounds win over the minimum.
    EXPECT_EQ(scores[0].hitRange, (TimeRange{10, 12}));
    EXPECT_EQ(scores[1].hitRange, (TimeRange{10.5, 11.5}));
}

// A search's non-candidates keep their mean similarity, their frames unread;
// candidates are scored as without the mask.
TEST(SearchIndexTest, OnlyTheScoredEntriesReadTheirFrames) {
    const auto frames = frameMatrix({{0, 1, 0.2f}, {1, 1, 0.8f}});
    IndexInputs inputs;
    inputs.entries = {shotEntry(1, 1, {0, 1}, 0.1f, frames, 0, 1), shotEntry(1, 2, {1, 2}, 0.3f, frames, 1, 2)};
    const SearchIndex index = SearchIndex::build(inputs);
    const RankingOptions options;
    const auto scores = index.shotScores(query, options);
    const std::vector<float> means = index.meanSimilarities({query}).front();
    // The unscored entry keeps its place in the result, so positions still match the index.
    const auto some = index.shotScores(query, means, options, {}, {false, true});
    EXPECT_EQ(some[0].score, means[0]);
    EXPECT_FALSE(some[0].hitRange);
    EXPECT_EQ(some[1].score, scores[1].score);
    EXPECT_EQ(some[1].hitRange, scores[1].hitRange);
}

TEST(SearchIndexTest, FoldReplacesRecordsAppendsNewClipsAndRefusesChangedShots) {
    const auto frames = frameMatrix({{0, 1, 0.5f}, {1, 1, 0.7f}});
    IndexInputs inputs;
    inputs.entries = {shotEntry(1, 1, {0, 1}, 0.1f, frames, 0, 1), shotEntry(1, 2, {1, 2}, 0.2f, frames, 1, 2)};
    inputs.segments = {TranscriptSegment{ClipID{1}, {0, 1}, "hello there", {}}};
    SearchIndex index = SearchIndex::build(inputs);
    EXPECT_TRUE(index.fold({}, {}));

    // The reread entries carry other means and no frames on purpose: the checks below can then
    // tell the rows kept from the first build from those handed in here.
    IndexInputs reread;
    reread.entries = {shotEntry(1, 1, {0, 1}, 0.9f), shotEntry(1, 2, {1, 2}, 0.9f)};
    reread.entries[1].seen = true;
    reread.entries.push_back(shotEntry(2, 3, {0, 1}, 0.3f));
    ASSERT_TRUE(index.fold(reread, {ClipID{1}, ClipID{2}}));
    ASSERT_EQ(index.size(), 3u);
    EXPECT_TRUE(index.entry(1).seen);
    EXPECT_EQ(index.entry(2).shot.id, ShotID{3});
    // The fold brought no segments for clip 1, so its old transcript is dropped and not kept.
    EXPECT_FALSE(index.transcripts().contains(ClipID{1}));
    // Replaced shots keep the rows they were scored by.
    const std::vector<float> similar = index.meanSimilarities({index.exampleMean({0})}).front();
    ASSERT_EQ(similar.size(), 3u);
    // The means are still 0.1 and 0.2, with 0.3 appended, and their products with 0.1 are 0.01,
    // 0.02 and 0.03. Had the reread value 0.9 been taken over, the first would be 0.81.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(similar[i], 0.01f * static_cast<float>(i + 1));
    RankingOptions options;
    options.poolWeight = 1;
    options.pooling = RankingOptions::Pooling::max;
    EXPECT_FLOAT_EQ(index.shotScores(query, options)[1].score, 0.7f);

    const SearchIndex before = index;
    IndexInputs reindexed;
    // Three ways a clip can differ from what the index holds: another shot id in second place, one
    // shot fewer, and a named clip with no entries left. Each fold must return false and leave the
    // index as it was.
    reindexed.entries = {shotEntry(1, 1, {0, 1}, 0.1f), shotEntry(1, 4, {1, 2}, 0.2f)};
    EXPECT_FALSE(index.fold(reindexed, {ClipID{1}}));
    reindexed.entries.pop_back();
    EXPECT_FALSE(index.fold(reindexed, {ClipID{1}}));
    EXPECT_FALSE(index.fold({}, {ClipID{2}}));
    ASSERT_EQ(index.size(), before.size());
    for (std::size_t i = 0; i < index.size(); ++i) EXPECT_EQ(index.entry(i).shot, before.entry(i).shot);
}

TEST(SearchIndexTest, SpeechAndSoundsComeFromOverlappingEvents) {
    IndexInputs inputs;
    inputs.entries = {shotEntry(1, 1, {0, 10}, 0), shotEntry(1, 2, {10, 20}, 0), shotEntry(1, 3, {20, 30}, 0)};
    // Twelve seconds for two words is too slow to pass without a voice beside it.
    inputs.segments = {TranscriptSegment{ClipID{1}, {2, 14}, "la la", {}},
                       TranscriptSegment{ClipID{1}, {25, 26}, "fine words", {}}};
    // The singing begins half a second after the slow segment ends, near enough to count as a
    // voice beside it. The dog starts at 20 s, where shot 2 ends and shot 3 begins, and touching
    // at the edge is not overlapping, so only shot 3 gets the label.
    inputs.soundEvents = {SoundEvent{ClipID{1}, {14.5, 16}, "singing", 1}, SoundEvent{ClipID{1}, {20, 21}, "dog", 1}};
    const SearchIndex index = SearchIndex::build(inputs);
    EXPECT_TRUE(index.values(0).hasSpeech);
    EXPECT_TRUE(index.values(1).hasSpeech);
    EXPECT_TRUE(index.values(2).hasSpeech);
    EXPECT_EQ(index.values(1).soundLabels, (std::set<std::string>{"singing"}));
    EXPECT_EQ(index.values(2).soundLabels, (std::set<std::string>{"dog"}));
    // Without sound events the slow segment fails on its pace. From 14 s to 20 s there is singing
    // but no segment, since one ends at 14 and the next starts at 25, so a voice alone does not
    // make speech.
    EXPECT_FALSE(SearchIndex::hasSpeech(inputs.segments, {}, 0, 10));
    EXPECT_FALSE(SearchIndex::hasSpeech(inputs.segments, inputs.soundEvents, 14, 20));
}

TEST(SearchIndexTest, TranscriptAndRerankScoresTakeTheBestFittingVector) {
    IndexInputs inputs;
    inputs.entries = {shotEntry(1, 1, {0, 5}, 0), shotEntry(1, 2, {5, 10}, 0), shotEntry(2, 3, {0, 5}, 0)};
    inputs.entries[0].rerank = {along(-3.0f, 4), along(0.5f, 8)};
    inputs.entries[1].rerank = {along(0.2f, 8), along(0.6f, 8)};
    inputs.transcriptVectors = {
        TranscriptVector{ClipID{1}, {1, 2}, along(0.4f, 4)}, TranscriptVector{ClipID{1}, {4, 6}, along(0.7f, 4)},
        TranscriptVector{ClipID{1}, {6, 7}, along(-0.5f, 4)}, TranscriptVector{ClipID{1}, {6, 7}, along(0.9f, 5)}};
    const SearchIndex index = SearchIndex::build(inputs);
    // The vector from 4 to 6 s spans the cut at 5 s and gives both shots 0.7. The 0.9 has five
    // values against the query's four and is passed over, and clip 2, with no vectors, scores 0.
    EXPECT_EQ(index.transcriptScores(along(1.0f, 4)), (std::vector<float>{0.7f, 0.7f, 0.0f}));
    // The answers follow the order asked, 1, 0, 2, and a shot with no vector of the query's length
    // gets no score at all, unlike the 0 of transcripts.
    EXPECT_EQ(index.rerankScores(along(1.0f, 8), {1, 0, 2}),
              (std::vector<std::optional<float>>{0.6f, 0.5f, std::nullopt}));
    // The product is -3, held to the lowest cosine, -1.
    EXPECT_EQ(index.rerankScores(along(1.0f, 4), {0}), (std::vector<std::optional<float>>{-1.0f}));
}

TEST(SearchIndexTest, FlagUpdatesReachTheRecords) {
    IndexInputs inputs;
    inputs.entries = {shotEntry(1, 1, {0, 1}, 0), shotEntry(1, 2, {1, 2}, 0)};
    SearchIndex index = SearchIndex::build(inputs);
    index.setSeen({{ShotID{2}, true}});
    index.setRejected({{ShotID{1}, true}});
    // The first list names the shots to update, the second those in use and the third those
    // annotated. A shot in the first list but missing from another has that flag cleared, which is
    // how shot 2 becomes unused.
    index.setShotFlags({ShotID{1}, ShotID{2}}, {ShotID{1}}, {ShotID{2}});
    EXPECT_EQ(valueNames("seen", index.values(1)), std::vector<std::string>{"yes"});
    EXPECT_TRUE(index.entry(0).shot.rejected);
    EXPECT_FALSE(index.entry(0).unused);
    EXPECT_TRUE(index.entry(1).unused);
    EXPECT_TRUE(index.entry(1).annotated);

    // A search's snapshot shares the records until one side changes them.
    const SearchIndex snapshot = index;
    // Equal addresses show that copying the index copied no records. The changes that follow must
    // then give the index records of its own, or a search still reading the snapshot would see
    // them move.
    EXPECT_EQ(&snapshot.allValues(), &index.allValues());
    index.setRejected({{ShotID{2}, true}});
    IndexInputs update;
    update.entries = {shotEntry(3, 3, {0, 1}, 0)};
    ASSERT_TRUE(index.fold(update, {ClipID{3}}));
    EXPECT_TRUE(index.entry(1).shot.rejected);
    EXPECT_FALSE(snapshot.entry(1).shot.rejected);
    EXPECT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(index.size(), 3u);
}

} // namespace
} // namespace tarnix
