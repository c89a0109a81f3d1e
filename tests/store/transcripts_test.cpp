/*
 * Covers what a studio stores for a clip's speech: segments with timed words, sound events, the
 * text search over them, and the vectors paired with segments. Tests write through the replace
 * functions, which swap a clip's whole set at once, and then read back by clip, by project or by
 * search. Vectors depend on the segments written before them, so a transcript has to be stored
 * first and replacing it discards them. Audio states and shot counts are checked on the same
 * fixture.
 */
#include <gtest/gtest.h>

#include "store/internal/shot_text.h"
#include "store/shot_text.h"
#include "store/shots.h"
#include "store/transcript_vectors.h"
#include "store/transcripts.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// Each segment lasts exactly one second, so a start of 5 gives the range 5 to 6 that the vector
// tests expect.
TranscriptSegment segment(ClipID clip, double start, const std::string& text, std::vector<TranscriptWord> words = {}) {
    return TranscriptSegment{clip, {start, start + 1}, text, std::move(words)};
}

struct TranscriptsTest : ::testing::Test {
    StudioFixture studio;
    ProjectID project = studio.addProject();
    ClipID clip = studio.addClip(project, "/m/a.mov");

    // Keeps the order of the hits, so comparing the result also checks the ranking.
    std::vector<std::string> texts(const std::vector<TranscriptHit>& hits) {
        std::vector<std::string> out;
        for (const auto& hit : hits) out.push_back(hit.segment.text);
        return out;
    }
};

TEST_F(TranscriptsTest, ReplacingATranscriptReplacesWordsEventsAndSearch) {
    const std::vector<TranscriptWord> words{{{0, 0.5}, "old"}, {{0.5, 1}, "harbour"}};
    // The second segment and the sound event name clip 77, yet both must be stored under the clip
    // passed as the argument.
    replaceTranscript(*studio.store, clip, {segment(clip, 0, "old harbour", words), segment(ClipID(77), 2, "no words")},
                      {{ClipID(77), {0, 3}, "speech", 0.9}});
    const std::vector<TranscriptSegment> read = transcript(*studio.store, clip);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], segment(clip, 0, "old harbour", words));
    EXPECT_EQ(read[1], segment(clip, 2, "no words")); // given clip id wins
    EXPECT_EQ(projectTranscripts(*studio.store, project), read);
    EXPECT_EQ(soundEventsOfClips(*studio.store, {clip}), (std::vector<SoundEvent>{{clip, {0, 3}, "speech", 0.9}}));
    EXPECT_EQ(soundEvents(*studio.store, {project}).size(), 1u);
    // This bulk read leaves the words out even for a segment that has them, while transcript() and
    // the search hits carry them.
    EXPECT_TRUE(transcriptsOfClips(*studio.store, {clip})[0].words.empty());
    EXPECT_EQ(transcriptsOfProjects(*studio.store, {project}).size(), 2u);
    EXPECT_EQ(texts(searchTranscripts(*studio.store, "Harbour")), (std::vector<std::string>{"old harbour"}));
    EXPECT_EQ(searchTranscripts(*studio.store, "Harbour")[0].segment.words, words);

    replaceTranscript(*studio.store, clip, {segment(clip, 0, "new pier")}, {});
    EXPECT_TRUE(searchTranscripts(*studio.store, "harbour").empty());
    EXPECT_EQ(transcriptMatches(*studio.store, "pier").size(), 1u);
    // Empty lists are a valid replacement and clear the clip's rows from all three tables.
    replaceTranscript(*studio.store, clip, {}, {});
    for (const char* table : {"transcript", "transcript_word", "sound_event"})
        EXPECT_EQ(studio.text(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
    for (const auto& empty : {transcriptsOfClips(*studio.store, {}), transcriptsOfProjects(*studio.store, {})})
        EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(searchTranscripts(*studio.store, "a b c").empty());
}

TEST_F(TranscriptsTest, CjkQueriesSearchByLikeAndRankShortSegmentsFirst) {
    // 東京 and 東京タワー: unicode61 keeps each run as one token.
    const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";
    // The longer word begins with the shorter one, so as a single token it would not match a
    // whole-token search for the shorter.
    const std::string tower = tokyo + "\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC";
    replaceTranscript(*studio.store, clip,
                      {segment(clip, 0, "we saw " + tower), segment(clip, 1, tokyo), segment(clip, 2, "100% sure"),
                       segment(clip, 3, "xx " + tokyo)},
                      {});
    // All three texts contain the character once, and the order follows their length: 2, 5 and 12
    // characters.
    EXPECT_EQ(texts(searchTranscripts(*studio.store, "\xE6\x9D\xB1")), // 東 alone
              (std::vector<std::string>{tokyo, "xx " + tokyo, "we saw " + tower}));
    // Both terms must occur, which leaves out the two other segments with the place name, and SAW
    // matches saw regardless of case.
    EXPECT_EQ(texts(searchTranscripts(*studio.store, "SAW " + tokyo)), (std::vector<std::string>{"we saw " + tower}));
    // Both ranks equal minus the first argument's length over the second's: 2/2 gives -1 and 2/1
    // gives -2.
    EXPECT_DOUBLE_EQ(likeRank({tokyo}, tokyo), -1.0);
    EXPECT_DOUBLE_EQ(likeRank({"ab"}, "a"), -2.0);
}

TEST_F(TranscriptsTest, AudioStatesAndCounts) {
    const ClipID other = studio.addClip(project, "/m/b.mov");
    // Both clips are about to fail on audio, but only this one has its pictures indexed, so only
    // this one is listed.
    studio.sql->run("UPDATE clip SET index_state = 'indexed' WHERE id = ?", {clip});
    updateAudioState(*studio.store, clip, IndexState::failed);
    updateAudioState(*studio.store, other, IndexState::failed);
    ASSERT_EQ(clipsInAudioState(*studio.store, IndexState::failed).size(), 1u); // pictures of other not indexed
    EXPECT_EQ(clipsInAudioState(*studio.store, IndexState::failed)[0].id, clip);

    replaceShots(*studio.store, clip, {{{0, 1}, 0, std::vector<float>(768)}, {{1, 2}, 1, std::vector<float>(768)}});
    const ProjectID empty = studio.addProject("Empty");
    // Taking a project out of search removes it from searchProjectIDs, while the counting
    // functions still accept its id.
    studio.sql->run("UPDATE project SET in_search = 0 WHERE id = ?", {empty});
    EXPECT_EQ(projectShotCount(*studio.store, project), 2);
    EXPECT_EQ(projectShotCount(*studio.store, empty), 0);
    EXPECT_EQ(shotCount(*studio.store, {project, empty}), 2);
    EXPECT_EQ(shotCount(*studio.store, {}), 0);
    EXPECT_EQ(searchProjectIDs(*studio.store), (std::vector<ProjectID>{project}));
}

TEST_F(TranscriptsTest, VectorsPairWithSegmentsInWrittenOrder) {
    // The starts are deliberately out of time order. Vector {1, 1} belongs to the segment at 5 and
    // {2, 2} to the one at 1, and the third segment is left without a vector.
    replaceTranscript(*studio.store, clip,
                      {segment(clip, 5, "one"), segment(clip, 1, "two"), segment(clip, 3, "three")}, {});
    replaceTranscriptVectors(*studio.store, clip, {{1, 1}, {2, 2}});
    std::vector<TranscriptVector> read = transcriptVectorsOfClips(*studio.store, {clip});
    // Sorted by start so that the comparison does not depend on the order in which rows are read.
    std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.range.start < b.range.start; });
    EXPECT_EQ(read, (std::vector<TranscriptVector>{{clip, {1, 2}, {2, 2}}, {clip, {5, 6}, {1, 1}}}));

    // Position decides the pairing: {1} goes to start 5, the empty one passes over start 1, {3}
    // goes to start 3, and {4} has no segment left, so starts 3 and 5 remain.
    replaceTranscriptVectors(*studio.store, clip, {{1}, {}, {3}, {4}}); // an empty vector skips its segment
    EXPECT_EQ(studio.text("SELECT group_concat(start) FROM (SELECT start FROM transcript_vec ORDER BY start)"),
              "3.0,5.0");
    EXPECT_EQ(transcriptVectors(*studio.store, {project}).size(), 2u);
    EXPECT_TRUE(transcriptVectors(*studio.store, {}).empty());

    // Ten bytes hold two whole four-byte floats, and the two bytes left over are ignored.
    studio.sql->run("UPDATE transcript_vec SET embedding = x'00000000000000000000'"); // 10 bytes
    EXPECT_EQ(transcriptVectorsOfClips(*studio.store, {clip})[0].embedding.size(), 2u);
    // Three bytes are less than one float, so the vector reads as empty instead of failing.
    studio.sql->run("UPDATE transcript_vec SET embedding = x'000000'");
    EXPECT_TRUE(transcriptVectorsOfClips(*studio.store, {clip})[0].embedding.empty());
    // The vectors were paired with the old segments, so they must go when the transcript is
    // replaced.
    replaceTranscript(*studio.store, clip, {segment(clip, 0, "again")}, {});
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM transcript_vec"), "0");
}

} // namespace
} // namespace tarnix
