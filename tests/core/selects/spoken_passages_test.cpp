/*
 * Checks which transcript segments count as speech, and how a project's accepted segments become
 * passages of lines tied to shots. The first test feeds segments and sound events straight to the
 * filter. The second stores a transcript, rejects one shot and reads the whole project back, so it
 * passes through the same kind of filtering.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/selects/spoken_passages.h"
#include "store/shots.h"
#include "store/transcripts.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

TEST(SpokenPassagesTest, OnlyBelievableSpeechIsKept) {
    const ClipID clip{1};
    const ClipID other{2};
    // Each case holds one segment, so the filter returns either one segment or none.
    struct Case {
        std::string name;
        TranscriptSegment segment;
        std::vector<SoundEvent> events;
        bool kept;
    };
    const std::vector<Case> cases{
        {"three words in 9 s alone", {clip, {10, 19}, "one two three", {}}, {}, false},
        {"after a sound ending 0.5 s before",
         {clip, {10, 19}, "one two three", {}},
         {{clip, {8, 9.5}, "music", 0.9}},
         true},
        {"a sound a second and more before",
         {clip, {10, 19}, "one two three", {}},
         {{clip, {8, 9}, "music", 0.9}},
         false},
        {"a sound on another clip", {clip, {10, 19}, "one two three", {}}, {{other, {10, 19}, "speech", 0.9}}, false},
        {"2 s a word", {clip, {10, 16}, "one two three", {}}, {}, true},
        {"only figures", {clip, {10, 11}, "1 2 3 45", {}}, {{clip, {10, 11}, "speech", 0.9}}, false},
        {"only spaces", {clip, {10, 11}, "   ", {}}, {{clip, {10, 11}, "speech", 0.9}}, false},
    };
    // Three words over 9 s are 3 s a word, too slow to believe unless a sound on the same clip
    // overlaps or ended just before; over 6 s they are 2 s a word and stand alone. Text without
    // letters is dropped even under a speech event.
    for (const Case& c : cases) EXPECT_EQ(likelySpeech({c.segment}, c.events).size(), c.kept ? 1u : 0u) << c.name;
}

TEST(SpokenPassagesTest, TheProjectIsOneTranscriptWithRejectedLinesDimmed) {
    testing::SearchStudio s;
    testing::quietLogs();
    const std::vector<ShotID> shots = s.addClip("talk.mov", {testing::along(0), testing::along(1)});
    const ClipID clip = shot(s.store, shots[0])->clipID;
    replaceTranscript(
        s.store, clip,
        {{clip, {0.1, 0.9}, "hello there", {}}, {clip, {1.1, 1.9}, "good morning", {}}, {clip, {1.95, 1.99}, "42", {}}},
        {});
    // Rejecting a shot leaves its words in the passage and only dims the line.
    setShotsRejected(s.store, {shots[1]}, true);
    EXPECT_TRUE(spoken(s.studio, createProject(s.store, "Quiet", {}, true).id).empty());

    const std::vector<SpokenPassage> passages = spoken(s.studio, s.project);
    ASSERT_EQ(passages.size(), 1u);
    // Three segments were stored, but "42" has only figures and yields no line.
    ASSERT_EQ(passages[0].lines.size(), 2u);
    EXPECT_EQ(passages[0].lines[0].text, "hello there");
    EXPECT_EQ(passages[0].lines[0].shot, shots[0]);
    EXPECT_FALSE(passages[0].lines[0].dimmed);
    EXPECT_EQ(passages[0].lines[1].shot, shots[1]);
    EXPECT_TRUE(passages[0].lines[1].dimmed);
}

} // namespace
} // namespace tarnix
