/*
 * Pins the sentence that what() gives for four kinds of DictationError, so a reworded message or a
 * changed kind() fails here.
 */
#include <gtest/gtest.h>

#include "media/voice_dictation.h"

namespace tarnix {
namespace {

TEST(DictationError, EachCaseHasItsSentence) {
    using Kind = DictationError::Kind;
    struct Case {
        Kind kind;
        const char* sentence;
    };
    const Case cases[] = {
        {Kind::unavailable, "Dictation is not available on this computer."},
        {Kind::notPermitted, "Allow Tarnix to use the microphone in your system's sound and privacy settings."},
        {Kind::alreadyRunning, "Already listening."},
        {Kind::noInputDevice, "No microphone connected."},
    };
    // EXPECT rather than ASSERT lets the loop go on, so one run reports each kind that differs.
    for (const Case& c : cases) {
        const DictationError error(c.kind);
        EXPECT_STREQ(error.what(), c.sentence);
        EXPECT_EQ(error.kind(), c.kind);
    }
}

} // namespace
} // namespace tarnix
