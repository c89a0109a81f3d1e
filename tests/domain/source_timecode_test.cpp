/*
 * Converts between frame or sample counts and timecode labels. A timecode holds a start count, a
 * rate as a fraction, a drop-frame flag and its origin; labels come from adding an offset to the
 * start, and parsing goes the other way. The cases concentrate on the edges: drop-frame numbering,
 * rates outside the accepted range, the wrap at midnight and counts near the top of 64 bits.
 * Parsing refuses rates that the constructor still accepts, so printing has to cope with them.
 */
#include <gtest/gtest.h>

#include "domain/time/source_timecode.h"

namespace tarnix {
namespace {

TEST(SourceTimecode, DropFrameOnlyAtNTSCRates) {
    struct Case {
        std::int64_t num, den;
        bool drop;
    };
    const Case cases[] = {
        {25, 1, false}, {30000, 1001, true}, {60000, 1001, true}, {30, 1, false}, {24000, 1001, false}};
    // Drop-frame is asked for every time, and the constructor keeps it for 30000/1001 and
    // 60000/1001 but clears it for the others, 24000/1001 included.
    for (const Case& c : cases)
        EXPECT_EQ(SourceTimecode(0, c.num, c.den, true, SourceTimecode::Origin::container).dropFrame, c.drop) << c.num;
}

TEST(SourceTimecode, PlausibleRates) {
    struct Case {
        std::int64_t num, den;
        bool plausible;
    };
    // The ratio must lie from 1 to 1000, both ends included, and both terms must be positive:
    // -25/-1 fails although it divides to 25. INT64_MAX over itself is 1 and passes, so the bounds
    // cannot be checked by multiplying a term by 1000 in 64 bits.
    const Case cases[] = {
        {25, 1, true},
        {30000, 1001, true},
        {24000, 1001, true},
        {1, 1, true},
        {1000, 1, true},
        {1000000, 1000, true},
        {1001, 1, false},
        {1000001, 1000, false},
        {1, 2, false},
        {0, 1, false},
        {25, 0, false},
        {-25, -1, false},
        {int64_t{1} << 60, 1, false},
        {INT64_MAX, INT64_MAX, true},
        {INT64_MAX, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SourceTimecode::plausibleRate(c.num, c.den), c.plausible) << c.num << "/" << c.den;
    // The label is well formed; the rate alone makes parsing give nothing.
    EXPECT_FALSE(SourceTimecode::parse("01:00:00:00", int64_t{1} << 60, 1));

    // Sample rates are a rule of their own: no frame rate passes it.
    const Case samples[] = {
        {48000, 1, true},  {1001, 1, true}, {INT32_MAX, 1, true}, {1000, 1, false}, {int64_t{INT32_MAX} + 1, 1, false},
        {96000, 2, false}, {25, 1, false},  {0, 0, false},
    };
    // A sample rate needs a denominator of 1 and a number from 1001 to INT32_MAX, so 96000/2 fails
    // although it equals 48000.
    for (const Case& c : samples)
        EXPECT_EQ(SourceTimecode::plausibleSampleRate(c.num, c.den), c.plausible) << c.num << "/" << c.den;
}

// A recorder's start counted in samples labels at 25 frames a second, the
// frame each moment falls in, and comes to the nearest frame of any rate.
TEST(SourceTimecode, SampleCountsLabelAndRound) {
    const SourceTimecode half(1728024000, 48000, 1, false, SourceTimecode::Origin::container); // 10:00:00.5
    struct Case {
        double seconds;
        std::string label;
    };
    // Labels take the frame a moment falls in: half a second is 12.5 frames and prints 12, and
    // 0.02 more reaches 13 exactly while 0.0199 does not. An offset before the start stays at the
    // start, and the last one reaches 24 hours and wraps to zero.
    for (const Case& c : {Case{0, "10:00:00:12"}, Case{0.02, "10:00:00:13"}, Case{0.0199, "10:00:00:12"},
                          Case{-1, "10:00:00:12"}, Case{3599.5, "11:00:00:00"}, Case{14 * 3600 - 0.5, "00:00:00:00"}})
        EXPECT_EQ(half.labelAt(c.seconds), c.label) << c.seconds;
    EXPECT_EQ(half.description(), "10:00:00:12");

    struct Rounded {
        std::int64_t num, den, frame;
    };
    // Here the count is rounded instead: 36000.5 seconds at 25 is 900012.5 and becomes 900013, one
    // more than the label shows. At 24000/1001 it is about 863148.85, hence 863149. A rate of 0
    // gives 0.
    for (const Rounded& r : {Rounded{25, 1, 900013}, Rounded{24, 1, 864012}, Rounded{24000, 1001, 863149},
                             Rounded{30000, 1001, 1078936}, Rounded{48000, 1, 1728024000}, Rounded{0, 1, 0}})
        EXPECT_EQ(half.nearestFrame(r.num, r.den), r.frame) << r.num << "/" << r.den;
    // Frame counts keep their own rate.
    const SourceTimecode frames(900000, 25, 1, false, SourceTimecode::Origin::container);
    // 1.48 seconds at 25 is 37 frames, which is one second and 12 frames.
    EXPECT_EQ(frames.labelAt(1.48), "10:00:01:12");
    // The start of 900000 at 25 is 36000 seconds, which makes 1800000 frames at 50.
    EXPECT_EQ(frames.nearestFrame(50, 1), 1800000);
}

TEST(SourceTimecode, ImplausibleRatesStillPrint) {
    // Made without the rule, as a decoder of old rows might: each once
    // divided by zero or wrapped a product to zero.
    const std::int64_t rates[][2] = {{int64_t{1} << 60, 1}, {25, 0}, {0, 1}, {INT64_MAX, 1}, {-30000, 1001}};
    for (const auto& rate : rates)
        for (bool drop : {false, true}) {
            const SourceTimecode timecode(123456, rate[0], rate[1], drop, {});
            // Two digits in each of four fields and three separators make 11 characters, the
            // shortest full label.
            EXPECT_GE(timecode.description().size(), 11u) << rate[0] << "/" << rate[1];
            EXPECT_GE(timecode.label(7).size(), 11u);
        }
    // A timebase this far above the accepted range labels as 1000 does.
    EXPECT_EQ(SourceTimecode::label(1000, int64_t{1} << 60, true), SourceTimecode::label(1000, 1000, true));
}

TEST(SourceTimecode, HugeFramesWrapAtTheDay) {
    struct Case {
        std::int64_t timebase;
        bool drop;
        std::int64_t day; // frames in 24 hours of labels
    };
    // For drop-frame a day is 24 times the hour's 107892 or 215784 frames, not 24 times 108000 or
    // 216000.
    for (const Case& c : {Case{30, true, 2589408}, Case{60, true, 5178816}, Case{25, false, 2160000}}) {
        SCOPED_TRACE(c.timebase);
        EXPECT_EQ(SourceTimecode::label(c.day, c.timebase, c.drop), SourceTimecode::label(0, c.timebase, c.drop));
        EXPECT_EQ(SourceTimecode::label(INT64_MAX, c.timebase, c.drop),
                  SourceTimecode::label(INT64_MAX % c.day, c.timebase, c.drop));
        const std::int64_t rateNum = c.drop ? c.timebase * 1000 : c.timebase;
        const std::int64_t rateDen = c.drop ? 1001 : 1;
        // Starts five frames below the largest value, so that adding an offset of 10 directly
        // would overflow a signed integer. Start and offset have to be brought within the day
        // before they are summed.
        const SourceTimecode late(INT64_MAX - 5, rateNum, rateDen, c.drop, {});
        // Ten frames on, the count goes past the top of the range.
        EXPECT_EQ(late.label(10), SourceTimecode::label((INT64_MAX % c.day + 5) % c.day, c.timebase, c.drop));
        EXPECT_EQ(late.label(-10), SourceTimecode::label((INT64_MAX - 15) % c.day, c.timebase, c.drop));
    }
}

TEST(SourceTimecode, NominalRates) {
    struct Case {
        std::int64_t num, den, nominal;
    };
    // The nominal rate is the whole number used for counting in labels: 29.97 becomes 30, and a
    // rate of one half still gives 1, so nothing divides by zero.
    const Case cases[] = {{30000, 1001, 30}, {24000, 1001, 24}, {60000, 1001, 60}, {25, 1, 25}, {1, 2, 1}};
    for (const Case& c : cases) EXPECT_EQ(SourceTimecode(0, c.num, c.den, false, {}).nominal(), c.nominal) << c.num;
    EXPECT_EQ(SourceTimecode::rational(30, true), (std::pair<std::int64_t, std::int64_t>{30000, 1001}));
    EXPECT_EQ(SourceTimecode::rational(25, false), (std::pair<std::int64_t, std::int64_t>{25, 1}));
    EXPECT_DOUBLE_EQ(SourceTimecode(90000, 25, 1, false, {}).startSeconds(), 3600.0);
}

TEST(SourceTimecode, Labels) {
    struct Case {
        std::int64_t frame, timebase;
        bool drop;
        const char* label;
    };
    // Drop-frame skips label numbers, not frames: at 30 two numbers go at the start of each minute
    // except every tenth. Frame 1800 therefore prints as ;02, and an hour is 108000 - 2 * 54 =
    // 107892 frames. At 60 four numbers go, giving 216000 - 216 = 215784. A negative frame prints
    // as zero, and 25 hours wrap to 1.
    const Case cases[] = {
        {107892, 30, true, "01:00:00;00"},
        {1800, 30, true, "00:01:00;02"},
        {1799, 30, true, "00:00:59;29"},
        {17982, 30, true, "00:10:00;00"},
        {90000, 25, false, "01:00:00:00"},
        {-5, 25, false, "00:00:00:00"},
        {25 * 3600 * 25, 25, false, "01:00:00:00"},
        {100, 12, true, "00:00:08;04"},
        {215784, 60, true, "01:00:00;00"},
    };
    for (const Case& c : cases) EXPECT_EQ(SourceTimecode::label(c.frame, c.timebase, c.drop), c.label) << c.frame;
}

TEST(SourceTimecode, LabelsRoundTripThroughFrames) {
    // Every label of the first eleven minutes at 29.97 drop-frame reads back
    // as the frame it was printed from.
    for (std::int64_t n = 0; n < 11 * 60 * 30; n += 7) {
        // No hint is passed, so the semicolon in the label has to tell parse that it is
        // drop-frame. Eleven minutes take in minutes that skip numbers and the tenth, which does
        // not. Steps of 7 sample the range and meet 1799, the last frame before the first skip.
        const auto parsed = SourceTimecode::parse(SourceTimecode::label(n, 30, true), 30000, 1001);
        ASSERT_TRUE(parsed) << n;
        EXPECT_EQ(parsed->startFrame, n);
    }
}

TEST(SourceTimecode, Parse) {
    struct Case {
        const char* text;
        std::int64_t num, den;
        std::optional<bool> hint;
        // Empty when the text or the rate must be refused.
        std::optional<std::int64_t> start;
        bool drop;
    };
    // A semicolon or comma asks for drop-frame, which holds at 30000/1001 but not at 25; with
    // colons, the hint decides. Empty fields between separators are ignored, and signed numbers
    // are read, so a frame field of -1 gives 90000 - 1 = 89999. Minutes and seconds of 60 and a
    // frame number equal to the timebase are refused, as are spaces, a wrong number of fields and
    // an hour too large to count.
    const Case cases[] = {
        {"01:00:00;00", 30000, 1001, std::nullopt, 107892, true},
        {"01:00:00;00", 25, 1, std::nullopt, 90000, false},
        {"01:00:00:00", 30000, 1001, std::nullopt, 108000, false},
        {"01:00:00:00", 30000, 1001, true, 107892, true},
        {"10.00.00.00", 25, 1, std::nullopt, 900000, false},
        {"10,00,00,00", 30000, 1001, std::nullopt, 1078920, true},
        {"01::00:00:00", 25, 1, std::nullopt, 90000, false},
        {"01:00:00:00:", 25, 1, std::nullopt, 90000, false},
        {"+01:00:00:-1", 25, 1, std::nullopt, 89999, false},
        {"01:00:00", 25, 1, std::nullopt, std::nullopt, false},
        {"01:00:00:00:00", 25, 1, std::nullopt, std::nullopt, false},
        {"01:60:00:00", 25, 1, std::nullopt, std::nullopt, false},
        {"01:00:60:00", 25, 1, std::nullopt, std::nullopt, false},
        {"01:00:00:25", 25, 1, std::nullopt, std::nullopt, false},
        {"01: 00:00:00", 25, 1, std::nullopt, std::nullopt, false},
        {"01:00:00:00", 25, 0, std::nullopt, std::nullopt, false},
        {"01:00:00:00", 0, 1, std::nullopt, std::nullopt, false},
        {"99999999999999999:00:00:00", 25, 1, std::nullopt, std::nullopt, false},
        {"", 25, 1, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto parsed = SourceTimecode::parse(c.text, c.num, c.den, c.hint);
        // Both must agree on whether there is a result before either is read; refused cases end at
        // the continue.
        ASSERT_EQ(parsed.has_value(), c.start.has_value()) << c.text;
        if (!parsed) continue;
        EXPECT_EQ(parsed->startFrame, *c.start) << c.text;
        EXPECT_EQ(parsed->dropFrame, c.drop) << c.text;
        EXPECT_EQ(parsed->origin, SourceTimecode::Origin::container);
        EXPECT_EQ(parsed->rateNum, c.num);
    }
}

TEST(SourceTimecode, DescriptionAndOffsets) {
    const SourceTimecode timecode(107892, 30000, 1001, true, SourceTimecode::Origin::sidecar);
    EXPECT_EQ(timecode.description(), "01:00:00;00");
    // The offset is added in frames before labelling, so 1800 frames past the hour land just after
    // skipped numbers and print ;02.
    EXPECT_EQ(timecode.label(1800), "01:01:00;02");
    // The origin counts in the comparison, even when both would print the same label.
    EXPECT_NE(timecode, SourceTimecode(107892, 30000, 1001, true, SourceTimecode::Origin::container));
}

} // namespace
} // namespace tarnix
