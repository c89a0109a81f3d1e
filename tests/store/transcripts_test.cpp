#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

TranscriptSegment segment(ClipID clip, double start, const std::string& text, std::vector<TranscriptWord> words = {}) {
    return TranscriptSegment{clip, {start, start + 1}, text, std::move(words)};
}

struct TranscriptsTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip = studio.addClip(project, "/m/a.mov");

    std::vector<std::string> texts(const std::vector<StudioStore::TranscriptHit>& hits) {
        std::vector<std::string> out;
        for (const auto& hit : hits) out.push_back(hit.segment.text);
        return out;
    }
};

TEST_F(TranscriptsTest, ReplacingATranscriptReplacesWordsEventsAndSearch) {
    const std::vector<TranscriptWord> words{{{0, 0.5}, "old"}, {{0.5, 1}, "harbour"}};
    studio.store->replaceTranscript(clip, {segment(clip, 0, "old harbour", words), segment(ClipID(77), 2, "no words")},
                                    {{ClipID(77), {0, 3}, "speech", 0.9}});
    const std::vector<TranscriptSegment> read = studio.store->transcript(clip);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], segment(clip, 0, "old harbour", words));
    EXPECT_EQ(read[1], segment(clip, 2, "no words"));  // given clip id wins
    EXPECT_EQ(studio.store->projectTranscripts(project), read);
    EXPECT_EQ(studio.store->soundEventsOfClips({clip}), (std::vector<SoundEvent>{{clip, {0, 3}, "speech", 0.9}}));
    EXPECT_EQ(studio.store->soundEvents({project}).size(), 1u);
    EXPECT_TRUE(studio.store->transcriptsOfClips({clip})[0].words.empty());
    EXPECT_EQ(studio.store->transcriptsOfProjects({project}).size(), 2u);
    EXPECT_EQ(texts(studio.store->searchTranscripts("Harbour")), (std::vector<std::string>{"old harbour"}));
    EXPECT_EQ(studio.store->searchTranscripts("Harbour")[0].segment.words, words);

    studio.store->replaceTranscript(clip, {segment(clip, 0, "new pier")}, {});
    EXPECT_TRUE(studio.store->searchTranscripts("harbour").empty());
    EXPECT_EQ(studio.store->transcriptMatches("pier").size(), 1u);
    studio.store->replaceTranscript(clip, {}, {});
    for (const char* table : {"transcript", "transcript_word", "sound_event"})
        EXPECT_EQ(studio.text(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    for (const auto& empty : {studio.store->transcriptsOfClips({}), studio.store->transcriptsOfProjects({})})
        EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(studio.store->searchTranscripts("a b c").empty());
}

TEST_F(TranscriptsTest, CjkQueriesSearchByLikeAndRankShortSegmentsFirst) {
    // 東京 and 東京タワー: unicode61 keeps each run as one token.
    const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";
    const std::string tower = tokyo + "\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC";
    studio.store->replaceTranscript(clip,
                                    {segment(clip, 0, "we saw " + tower), segment(clip, 1, tokyo),
                                     segment(clip, 2, "100% sure"), segment(clip, 3, "xx " + tokyo)},
                                    {});
    EXPECT_EQ(texts(studio.store->searchTranscripts("\xE6\x9D\xB1")),  // 東 alone
              (std::vector<std::string>{tokyo, "xx " + tokyo, "we saw " + tower}));
    EXPECT_EQ(texts(studio.store->searchTranscripts("SAW " + tokyo)), (std::vector<std::string>{"we saw " + tower}));
    EXPECT_DOUBLE_EQ(StudioStore::likeRank({tokyo}, tokyo), -1.0);
    EXPECT_DOUBLE_EQ(StudioStore::likeRank({"ab"}, "a"), -2.0);
}

TEST_F(TranscriptsTest, AudioStatesAndCounts) {
    const ClipID other = studio.addClip(project, "/m/b.mov");
    studio.sql->run("UPDATE clip SET index_state = 'indexed' WHERE id = ?", {clip});
    studio.store->updateAudioState(clip, IndexState::failed);
    studio.store->updateAudioState(other, IndexState::failed);
    ASSERT_EQ(studio.store->clipsInAudioState(IndexState::failed).size(), 1u);  // pictures of other not indexed
    EXPECT_EQ(studio.store->clipsInAudioState(IndexState::failed)[0].id, clip);

    studio.store->replaceShots(clip, {{{0, 1}, 0, std::vector<float>(768)}, {{1, 2}, 1, std::vector<float>(768)}});
    const ProjectID empty = studio.addProject("Empty");
    studio.sql->run("UPDATE project SET in_search = 0 WHERE id = ?", {empty});
    EXPECT_EQ(studio.store->projectShotCount(project), 2);
    EXPECT_EQ(studio.store->projectShotCount(empty), 0);
    EXPECT_EQ(studio.store->shotCount({project, empty}), 2);
    EXPECT_EQ(studio.store->shotCount({}), 0);
    EXPECT_EQ(studio.store->searchProjectIDs(), (std::vector<ProjectID>{project}));
}

TEST_F(TranscriptsTest, VectorsPairWithSegmentsInWrittenOrder) {
    studio.store->replaceTranscript(clip, {segment(clip, 5, "one"), segment(clip, 1, "two"), segment(clip, 3, "three")}, {});
    studio.store->replaceTranscriptVectors(clip, {{1, 1}, {2, 2}});
    std::vector<StudioStore::TranscriptVector> read = studio.store->transcriptVectorsOfClips({clip});
    std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.range.start < b.range.start; });
    EXPECT_EQ(read, (std::vector<StudioStore::TranscriptVector>{{clip, {1, 2}, {2, 2}}, {clip, {5, 6}, {1, 1}}}));

    studio.store->replaceTranscriptVectors(clip, {{1}, {}, {3}, {4}});  // an empty vector skips its segment
    EXPECT_EQ(studio.text("SELECT group_concat(start) FROM (SELECT start FROM transcript_vec ORDER BY start)"), "3.0,5.0");
    EXPECT_EQ(studio.store->transcriptVectors({project}).size(), 2u);
    EXPECT_TRUE(studio.store->transcriptVectors({}).empty());

    studio.sql->run("UPDATE transcript_vec SET embedding = x'00000000000000000000'");  // 10 bytes
    EXPECT_EQ(studio.store->transcriptVectorsOfClips({clip})[0].embedding.size(), 2u);
    studio.sql->run("UPDATE transcript_vec SET embedding = x'000000'");
    EXPECT_TRUE(studio.store->transcriptVectorsOfClips({clip})[0].embedding.empty());
    studio.store->replaceTranscript(clip, {segment(clip, 0, "again")}, {});
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM transcript_vec"), "0");
}

} // namespace
} // namespace tarnix
