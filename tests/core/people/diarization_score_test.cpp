/*
 * Checks the scoring of who spoke when against a reference. Text lines become timed segments, and
 * comparing two lists of them gives seconds of speech, missed speech, false alarm and confusion.
 * Speaker names need not agree between the lists; a pairing by largest total overlap decides which
 * belong together.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/people/diarization_score.h"

namespace tarnix {
namespace {

using Segment = DiarizationScore::Segment;

const std::vector<Segment> oneSpeaker = DiarizationScore::segments("SPEAKER rec 1 0.00 10.00 <NA> <NA> A <NA> <NA>\n");

DiarizationScore scored(const std::vector<Segment>& reference, const std::vector<Segment>& hypothesis,
                        double collar = 0) {
    // Steps of 0.01 seconds make a collar of 0.25 equal to 25 frames.
    return DiarizationScore::compute(reference, hypothesis, std::nullopt, collar, 0.01);
}

TEST(DiarizationScoreTest, ReadsOnlyUsableSpeakerLines) {
    // The numbers are a start and a duration, so 12.5 and 0.5 give a segment from 12.5 to 13.
    // Eight fields are enough, as D shows, and tabs, repeated blanks, "\r\n" and the line
    // separator U+2028 are all accepted, as is a last line without an ending. Unusable lines are
    // skipped without an error.
    const std::vector<Segment> segments =
        DiarizationScore::segments("SPEAKER rec 1 0.00 10.00 <NA> <NA> A <NA> <NA>\r\n"
                                   "SPEAKER rec 1 1.0 2.0 <NA> <NA>\n" // 7 fields
                                   "speaker rec 1 1.0 2.0 <NA> <NA> B <NA> <NA>\n" // lower case
                                   "SPEAKER rec 1 1.0 long <NA> <NA> C <NA> <NA>\n"
                                   "\n"
                                   "  SPEAKER\trec 1 12.5  0.5 <NA> <NA> D\u2028"
                                   "SPEAKER rec 1 20 1 <NA> <NA> E <NA> <NA>");
    EXPECT_EQ(segments, (std::vector<Segment>{{0, 10, "A"}, {12.5, 13, "D"}, {20, 21, "E"}}));
}

TEST(DiarizationScoreTest, CountsMissedFalseAlarmAndConfusion) {
    struct Case {
        const char* what;
        std::vector<Segment> reference;
        std::vector<Segment> hypothesis;
        DiarizationScore expected;
    };
    const std::vector<Segment> twoAtOnce{{0, 10, "A"}, {0, 10, "B"}};
    // In the split case only one of the two voices can be paired with A, so the other's 5 seconds
    // are confusion. The gap from 5 to 8 gives 3 seconds of false alarm. Overlapping speech counts
    // once per speaker, hence 20 seconds, of which one voice covers 10.
    const std::vector<Case> cases{
        {"one speaker found", oneSpeaker, {{0, 10, "0"}}, {10, 0, 0, 0}},
        {"split between two", oneSpeaker, {{0, 5, "0"}, {5, 10, "1"}}, {10, 0, 0, 5}},
        {"nothing found", oneSpeaker, {}, {10, 10, 0, 0}},
        {"speech where there is none", {{0, 5, "A"}, {8, 10, "A"}}, {{0, 10, "0"}}, {7, 0, 3, 0}},
        {"overlap heard as one", twoAtOnce, {{0, 10, "0"}}, {20, 10, 0, 0}},
    };
    for (const Case& c : cases) {
        const DiarizationScore score = scored(c.reference, c.hypothesis);
        EXPECT_NEAR(score.speech, c.expected.speech, 1e-9) << c.what;
        EXPECT_NEAR(score.missed, c.expected.missed, 1e-9) << c.what;
        EXPECT_NEAR(score.falseAlarm, c.expected.falseAlarm, 1e-9) << c.what;
        EXPECT_NEAR(score.confusion, c.expected.confusion, 1e-9) << c.what;
    }
}

TEST(DiarizationScoreTest, TheCollarLeavesOutFramesAroundEveryReferenceBoundary) {
    // 25 frames either side of 0 (only inside the span) and of 10 are not scored.
    const DiarizationScore score = scored(oneSpeaker, {}, 0.25);
    EXPECT_NEAR(score.speech, 9.5, 1e-9);
    EXPECT_NEAR(score.missed, 9.5, 1e-9);
}

TEST(DiarizationScoreTest, WithoutReferenceOrSpanEverythingIsZero) {
    // With no reference, the ten seconds of hypothesis do not even count as false alarm.
    EXPECT_EQ(scored({}, {{0, 10, "0"}}), DiarizationScore::zero());
    EXPECT_EQ(DiarizationScore::compute(oneSpeaker, {}, DiarizationScore::Span{5, 5}, 0, 0.01),
              DiarizationScore::zero());
}

TEST(DiarizationScoreTest, ErrorRateIsZeroWithoutSpeech) {
    // The rate is (1 + 2 + 3) / 10 = 0.6. Without speech it is defined as 0, which avoids dividing
    // by zero.
    EXPECT_DOUBLE_EQ((DiarizationScore{10, 1, 2, 3}).errorRate(), 0.6);
    EXPECT_EQ((DiarizationScore{0, 1, 2, 3}).errorRate(), 0);
    EXPECT_EQ((DiarizationScore{10, 1, 2, 3} + DiarizationScore{1, 1, 1, 1}), (DiarizationScore{11, 2, 3, 4}));
}

TEST(DiarizationScoreTest, PairingKeepsTheLargestTotalOverlap) {
    // Greedy on the largest cell (row 0 with column 0) would total 5; the
    // best pairing totals 8.
    const auto pairing = largestPairing({{5, 4, 0}, {4, 0, 0}});
    ASSERT_EQ(pairing.size(), 2u);
    // Row 0 takes column 1 and row 1 takes column 0, for 4 + 4 = 8.
    EXPECT_EQ(pairing[0], 1u);
    EXPECT_EQ(pairing[1], 0u);
    // A pair without overlap is left unpaired.
    EXPECT_EQ(largestPairing({{0}})[0], std::nullopt);
}

} // namespace
} // namespace tarnix
