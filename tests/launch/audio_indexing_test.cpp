/*
 * Runs a synthetic spoken sentence through the whole indexing path and checks that it comes back
 * out of the transcript search. The fixture's WAV is added as an audio clip, indexUntilIdle blocks
 * until the indexer is idle, and the clip row, the transcript and the search are then read from
 * the same store. The expected words are never written out: each word the recogniser stored is
 * itself the query.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "indexing_launch.h"
#include "platform/audio_fixture.h"
#include "store/clips.h"
#include "store/studio_store.h"
#include "store/transcripts.h"
#include "support/default_locale.h"

namespace tarnix {
namespace {

TEST(AudioIndexing, SpokenWordsEndUpSearchable) {
    testing::DefaultLocale english("en_US");
    // True turns hearing on; without it the launch sets no audio analyzer.
    testing::IndexingLaunch launch(true);
    // The fixture speaks into a WAV file beside the analysis audio it makes;
    // that WAV is the footage.
    ASSERT_TRUE(testing::makeSpeech(launch.dir / "made.caf", "hello and welcome to the studio", 1));
    const std::filesystem::path footage = testing::sourceWav(launch.dir / "made.caf");
    const ClipID id =
        addClip(*launch.store, launch.project.id, footage.string(), std::nullopt, MediaKind::audio, std::nullopt)->id;
    launch.indexUntilIdle({id});

    const Clip row = *clip(*launch.store, id);
    EXPECT_EQ(row.indexState, IndexState::indexed);
    EXPECT_EQ(row.audioState, IndexState::indexed);
    EXPECT_TRUE(row.hasAudio);
    const std::vector<TranscriptSegment> said = transcript(*launch.store, id);
    ASSERT_FALSE(said.empty());
    // Together with the check above, this keeps the loop below from passing without a single
    // search.
    ASSERT_FALSE(said.front().words.empty());
    for (const TranscriptSegment& segment : said)
        for (const TranscriptWord& word : segment.words) {
            const std::vector<TranscriptHit> hits = searchTranscripts(*launch.store, word.text);
            EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [&](const TranscriptHit& hit) {
                // Matching on the clip is enough, since a word may occur in several segments.
                return hit.segment.clipID == id;
            })) << word.text;
        }
    // The compact copy replaced the decoded audio.
    EXPECT_TRUE(std::filesystem::exists(launch.studio.proxy.audioProxy(id)));
    EXPECT_FALSE(std::filesystem::exists(launch.studio.proxy.audioCAF(id)));
}

} // namespace
} // namespace tarnix
