#include <gtest/gtest.h>

#include "domain/footage/transcript.h"

namespace tarnix {
namespace {

TranscriptSegment segment(const char* text, double start, double end) {
    return TranscriptSegment{ClipID(1), {start, end}, text, {}};
}

SoundEvent speech(double start, double end) { return SoundEvent{ClipID(1), {start, end}, "speech", 0.9}; }

TEST(TranscriptSegment, PaceDecidesWithoutVoiceEvents) {
    struct Case {
        const char* text;
        bool speech;
    };
    const Case cases[] = {
        {"one two three four", false}, // 2.5 s a word
        {"one two three four five", true}, // 2.0 s a word exactly
        {"12 34, 56! -- ...", false}, // no letters
        {"", false},
        {"don't stop me", false}, // four words: the apostrophe splits
        {"caf\xC3\xA9 na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 \xD0\xBC\xD0\xB8\xD1\x80 x", true},
    };
    for (const Case& c : cases) EXPECT_EQ(segment(c.text, 0, 10).isSpeech({}), c.speech) << c.text;
}

TEST(TranscriptSegment, LettersAloneMakeWords) {
    // An apostrophe splits; a decomposed accent stays inside its word.
    EXPECT_TRUE(segment("it's", 0, 4).isSpeech({})); // 2 words, 2 s each
    EXPECT_FALSE(segment("its", 0, 4).isSpeech({})); // 1 word, 4 s
    EXPECT_FALSE(segment("cafe\xCC\x81", 0, 4).isSpeech({}));
    EXPECT_TRUE(segment("a1b", 0, 4).isSpeech({})); // digits separate too
}

TEST(TranscriptSegment, VoiceEventsWithinOneSecondVouch) {
    struct Case {
        SoundEvent event;
        bool speech;
    };
    // A 10-second segment of two words from 10 s to 20 s.
    const Case cases[] = {
        {speech(5, 9.5), true}, // ends 0.5 s before
        {speech(5, 9), false}, // ends exactly 1 s before
        {speech(20.9, 25), true}, // starts 0.9 s after
        {speech(21, 25), false}, // starts exactly 1 s after
        {speech(12, 13), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segment("hello there", 10, 20).isSpeech({c.event}), c.speech) << c.event.range.start;
    EXPECT_TRUE(segment("hello there", 10, 20).isSpeech({speech(0, 1), speech(5, 9.5)}));
    EXPECT_FALSE(segment("42", 10, 20).isSpeech({speech(10, 20)}));
}

TEST(TranscriptSegment, EqualityCoversWordsAndCanonicalText) {
    TranscriptSegment a{ClipID(1), {0, 1}, "cafe\xCC\x81", {{{0, 1}, "caf\xC3\xA9"}}};
    TranscriptSegment b{ClipID(1), {0, 1}, "caf\xC3\xA9", {{{0, 1}, "cafe\xCC\x81"}}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<TranscriptSegment>{}(a), std::hash<TranscriptSegment>{}(b));
    b.words.clear();
    EXPECT_NE(a, b);
}

} // namespace
} // namespace tarnix
