/*
 * Checks audio alignment stage by stage: fingerprints from peaks, a vote on a coarse offset, fine
 * measurement in windows, and the line fitted through those windows. Sound runs at 16000 samples a
 * second, and an offset says where clip B starts on clip A's clock, in seconds. Most sounds are
 * generated from a seed, so the true offset and clock rate are known. The vote and fit tests pass
 * hand-made matches and windows instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "core/sync/audio_sync.h"
#include "sync_sound.h"

namespace tarnix {
namespace {

using testing::burstTrack;
using testing::slice;

TEST(AudioSyncTest, FingerprintFramesAndDurationFollowTheSampleCount) {
    struct Case {
        std::size_t samples;
        std::int64_t frames;
    };
    // The duration is plain samples / 16000 even where there are too few samples for a frame: 768
    // give none, 800 give one.
    for (const Case& c : {Case{0, 0}, Case{768, 0}, Case{800, 1}, Case{1023, 1}, Case{5375, 17}}) {
        const AudioSync::Fingerprint print = AudioSync::fingerprint(std::vector<float>(c.samples, 0.3f));
        EXPECT_EQ(print.frames, c.frames) << c.samples;
        EXPECT_DOUBLE_EQ(print.duration, static_cast<double>(c.samples) / 16000) << c.samples;
        EXPECT_TRUE(print.hashes.empty()) << c.samples;
    }
    // Real bursts give no hashes either at 17 frames, so the empty lists above aren't due to the
    // constant signal alone.
    EXPECT_TRUE(AudioSync::fingerprint(slice(burstTrack(1, 3), 0, 5375)).hashes.empty());
    EXPECT_DOUBLE_EQ(AudioSync::fingerprint(std::vector<float>(5375)).duration, 0.3359375);
}

TEST(AudioSyncTest, SilenceAndASteadyToneGiveNoHashes) {
    EXPECT_TRUE(AudioSync::fingerprint(std::vector<float>(16000 * 5, 0.0f)).hashes.empty());
    std::vector<float> tone(16000 * 5);
    // 0.3 radians a sample is about 764 Hz at 16000 samples a second.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(0.5 * std::sin(0.3 * i));
    EXPECT_TRUE(AudioSync::fingerprint(tone).hashes.empty());
}

TEST(AudioSyncTest, FingerprintHashesAreSortedPairsOfPeaks) {
    const AudioSync::Fingerprint print = AudioSync::fingerprint(burstTrack(10, 1));
    ASSERT_FALSE(print.hashes.empty());
    ASSERT_EQ(print.hashes.size(), print.times.size());
    EXPECT_FALSE(print.isWeak());
    for (std::size_t i = 0; i < print.hashes.size(); ++i) {
        // A hash packs three numbers: the time step in the low 6 bits, the frequency step in the
        // next 7 and the anchor above them. Anchor 100, step 5 and time 3 would make 100 × 8192 +
        // 5 × 64 + 3 = 819523. A time step of at least 1 means that the two peaks of a pair lie in
        // different frames.
        const std::uint32_t dt = print.hashes[i] & 63;
        const std::uint32_t df = (print.hashes[i] >> 6) & 127;
        const std::uint32_t anchor = print.hashes[i] >> 13;
        EXPECT_GE(dt, 1u);
        EXPECT_LE(df, 126u);
        EXPECT_LT(anchor, 250u);
        if (i > 0) {
            // Hashes ascend, and equal ones are ordered by time. The times list runs parallel, so
            // the two have to be sorted together.
            EXPECT_LE(print.hashes[i - 1], print.hashes[i]);
            if (print.hashes[i - 1] == print.hashes[i]) {
                EXPECT_LE(print.times[i - 1], print.times[i]);
            }
        }
    }
    // At most 24 peaks in any block of 62 frames.
    std::vector<int> perBlock(print.frames / 62 + 1, 0);
    for (const AudioSync::Peak& peak : AudioSync::peaks(burstTrack(10, 1))) EXPECT_LE(++perBlock[peak.frame / 62], 24);
}

// A match is a frame in B and the offset in frames that it votes for. These are spread over time
// but all agree.
std::vector<AudioSync::Match> sameOffset(int count, std::int32_t offset) {
    std::vector<AudioSync::Match> matches;
    for (int i = 0; i < count; ++i) matches.push_back({100 + 10 * i, offset});
    return matches;
}

TEST(AudioSyncTest, VotingNeedsEightMatchesAndFindsTheExactOffset) {
    EXPECT_EQ(AudioSync::vote(sameOffset(7, 37), 1000, 1000, std::nullopt), std::nullopt);
    const std::optional<AudioSync::Coarse> coarse = AudioSync::vote(sameOffset(8, 37), 1000, 1000, std::nullopt);
    ASSERT_TRUE(coarse);
    EXPECT_EQ(coarse->votes, 8);
    EXPECT_DOUBLE_EQ(coarse->margin, 4);
    // Votes count in frames, while the result is in seconds: 37 frames times the hop.
    EXPECT_DOUBLE_EQ(coarse->offset, 37 * AudioSync::hop);
    EXPECT_EQ(coarse->drift, 0);
    EXPECT_FALSE(coarse->nearPrior);
    EXPECT_EQ(AudioSync::vote(sameOffset(8, 37), 0, 1000, std::nullopt), std::nullopt);
}

TEST(AudioSyncTest, APriorSettlesAnEvenSplit) {
    // Eight matches for 100 frames and eight for 400, so neither leads and the vote without a
    // prior is refused.
    std::vector<AudioSync::Match> split = sameOffset(8, 100);
    for (const AudioSync::Match& match : sameOffset(8, 400)) split.push_back(match);
    EXPECT_EQ(AudioSync::vote(split, 2000, 2000, std::nullopt), std::nullopt);
    const std::optional<AudioSync::Coarse> near =
        AudioSync::vote(split, 2000, 2000, AudioSync::Prior{400 * AudioSync::hop, 2});
    ASSERT_TRUE(near);
    EXPECT_TRUE(near->nearPrior);
    EXPECT_DOUBLE_EQ(near->offset, 400 * AudioSync::hop);
    // A wide window needs margin 3 inside it and margin above 2 outside.
    EXPECT_EQ(AudioSync::vote(split, 2000, 2000, AudioSync::Prior{400 * AudioSync::hop, 900}), std::nullopt);
}

TEST(AudioSyncTest, LongAgreeingMatchesShowDrift) {
    // The offset grows by 0.0005 frames per frame and is rounded: 200 at the start, 220 near frame
    // 40000.
    const auto drifting = [](int lastFrame) {
        std::vector<AudioSync::Match> matches;
        for (int tB = 0; tB < lastFrame; tB += 100)
            matches.push_back({tB, 200 + static_cast<std::int32_t>(std::lround(tB * 0.0005))});
        return matches;
    };
    const std::optional<AudioSync::Coarse> coarse = AudioSync::vote(drifting(40000), 50000, 50000, std::nullopt);
    ASSERT_TRUE(coarse);
    EXPECT_NEAR(coarse->drift, 0.0005, 2e-5);
    EXPECT_NEAR(coarse->offset, 200 * AudioSync::hop, 0.5 * AudioSync::hop);
    // A 20-second pair never shows drift: its offset is a median.
    const std::optional<AudioSync::Coarse> shortPair = AudioSync::vote(drifting(1250), 50000, 50000, std::nullopt);
    ASSERT_TRUE(shortPair);
    EXPECT_EQ(shortPair->drift, 0);
    EXPECT_DOUBLE_EQ(shortPair->offset, 200 * AudioSync::hop);
}

TEST(AudioSyncTest, CoarsePairsFindsTheClipsThatHeardTheSameSound) {
    const std::vector<float> track = burstTrack(40, 7);
    // Clip 3 starts 8 seconds into the track, so it shares 22 seconds with clip 1. Clip 2 comes
    // from another seed and must pair with neither.
    const std::vector<std::pair<ClipID, AudioSync::Fingerprint>> prints{
        {ClipID(1), AudioSync::fingerprint(slice(track, 0, 16000 * 30))},
        {ClipID(2), AudioSync::fingerprint(burstTrack(30, 99))},
        {ClipID(3), AudioSync::fingerprint(slice(track, 16000 * 8, 16000 * 30))},
    };
    std::vector<std::pair<std::int64_t, std::int64_t>> asked;
    const std::vector<AudioSync::Pair> pairs =
        AudioSync::coarsePairs(prints, [&](ClipID a, ClipID b) -> std::optional<AudioSync::Prior> {
            asked.emplace_back(a.raw, b.raw);
            return std::nullopt;
        });
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].a, ClipID(1));
    EXPECT_EQ(pairs[0].b, ClipID(3));
    EXPECT_NEAR(pairs[0].coarse.offset, 8.0, 0.02);
    // Comparing the two prints directly must give the same result as the search over all clips.
    EXPECT_EQ(AudioSync::coarse(prints[0].second, prints[2].second, std::nullopt), pairs[0].coarse);
}

std::optional<AudioSync::Measurement> identical(double seconds) {
    const std::vector<float> track = burstTrack(seconds, 5);
    // The coarse values are offset, drift, votes, margin and whether a prior helped. Margin 6 is
    // enough for full confidence, so the windows alone decide the rest.
    return AudioSync::fine(track, track, AudioSync::Coarse{0, 0, 8, 6, false});
}

TEST(AudioSyncTest, FineWindowsFollowTheOverlap) {
    EXPECT_EQ(identical(0.5), std::nullopt);
    struct Case {
        double seconds;
        std::int64_t windows;
    };
    // One window for every 8 seconds of overlap, and at least three: 31.9 s gives 3, 32 s gives 4
    // and 256 s gives 32. The shortest row, 0.512 s, is 8192 samples; half a second is 8000 and
    // isn't measured.
    for (const Case& c : {Case{0.512, 3}, Case{31.9, 3}, Case{32, 4}, Case{256, 32}}) {
        const std::optional<AudioSync::Measurement> measured = identical(c.seconds);
        ASSERT_TRUE(measured) << c.seconds;
        EXPECT_EQ(measured->windows, c.windows) << c.seconds;
        EXPECT_EQ(measured->inliers, c.windows) << c.seconds;
        EXPECT_DOUBLE_EQ(measured->confidence, 1) << c.seconds;
        EXPECT_NEAR(measured->offset, 0, 0.01 / 16000) << c.seconds;
    }
}

TEST(AudioSyncTest, ConfidenceScalesWithTheCoarseMargin) {
    const std::vector<float> track = burstTrack(10, 5);
    struct Case {
        double margin;
        bool nearPrior;
        double confidence;
    };
    // Without a prior, confidence rises in a line from margin 2 to margin 6: (2.4 - 2) / 4 = 0.1,
    // and 1.5 is held at 0. Near a prior, margin 1 still gets 0.5.
    for (const Case& c : {Case{2.4, false, 0.1}, Case{1, true, 0.5}, Case{6, false, 1}, Case{1.5, false, 0}}) {
        const auto measured = AudioSync::fine(track, track, AudioSync::Coarse{0, 0, 8, c.margin, c.nearPrior});
        ASSERT_TRUE(measured);
        EXPECT_NEAR(measured->confidence, c.confidence, 1e-9) << c.margin;
    }
}

TEST(AudioSyncTest, MeasureFindsASampleAccurateOffset) {
    // Over a minute of shared sound, so that the windows' line settles the
    // rate and offset instead of the coarse vote.
    const std::vector<float> track = burstTrack(130, 11);
    // The extra 123 samples, about 7.7 ms, keep the answer off a whole second, so a rounded offset
    // would fail.
    const std::size_t start = 16000 * 12 + 123;
    const std::optional<AudioSync::Measurement> measured =
        AudioSync::measure(track, slice(track, start, 16000 * 100), std::nullopt);
    ASSERT_TRUE(measured);
    EXPECT_NEAR(measured->offset, static_cast<double>(start) / 16000, 1.0 / 16000);
    EXPECT_NEAR(measured->rate, 1, 1e-5);
    EXPECT_GT(measured->confidence, 0.9);
    // The overlap is on B's clock, from 0 to 100 seconds; on A's it would start near 12.
    EXPECT_NEAR(measured->overlap.start, 0, 1e-3);
    EXPECT_NEAR(measured->overlap.end, 100, 1e-2);
    EXPECT_EQ(AudioSync::measure(track, burstTrack(30, 12), std::nullopt), std::nullopt);
}

TEST(AudioSyncTest, FineMeasuresADriftingClock) {
    // B's clock runs 0.01% fast, as cameras drift: its sample j is A's moment
    // 12 s + rate × j.
    const std::vector<float> track = burstTrack(130, 13);
    const double rate = 1.0001;
    std::vector<float> drifting(16000 * 100);
    for (std::size_t j = 0; j < drifting.size(); ++j) {
        // Reads the track between two samples by linear interpolation: j = 5000 lands on 197000.5,
        // half way from sample 197000 to the next. The last position is about 1.79 million of 2.08
        // million samples, so k + 1 stays inside.
        const double position = 16000 * 12 + rate * static_cast<double>(j);
        const auto k = static_cast<std::size_t>(position);
        const auto f = static_cast<float>(position - static_cast<double>(k));
        drifting[j] = (1 - f) * track[k] + f * track[k + 1];
    }
    const std::optional<AudioSync::Measurement> measured =
        AudioSync::fine(track, drifting, AudioSync::Coarse{12.01, rate - 1, 100, 10, false});
    ASSERT_TRUE(measured);
    EXPECT_NEAR(measured->offset, 12, 1.0 / 16000);
    EXPECT_NEAR(measured->rate, rate, 1e-6);
    EXPECT_EQ(measured->inliers, measured->windows);
}

// Clicks of sound at random moments, each a short tone under a bell curve.
// Its value is known at any moment, so a second camera that started a
// fraction of a sample later on a faster clock hears it exactly, with no
// interpolation between samples to blur what is measured.
class Clicks {
public:
    Clicks(double seconds, std::uint32_t seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> moment(0, seconds);
        std::uniform_real_distribution<double> pitch(300, 5000);
        std::uniform_real_distribution<double> loudness(-0.5, 0.5);
        // About 400 clicks a second. Entries in braces are evaluated left to right, so moment,
        // pitch and loudness are drawn in a fixed order from the one generator.
        for (int i = 0; i < static_cast<int>(seconds * 400); ++i)
            clicks_.push_back({moment(random), pitch(random), loudness(random)});
    }

    // Sample j heard at the moment from + rate × j / 16000 s.
    std::vector<float> heard(double from, double rate, double seconds) const {
        // Overlapping clicks are summed in double and narrowed to float once at the end, so
        // rounding doesn't build up.
        std::vector<double> samples(static_cast<std::size_t>(seconds * 16000));
        const double step = rate / 16000;
        for (const Click& click : clicks_) {
            // Only samples within reach of the click are touched. For a click at 1 s, heard from 0
            // at rate 1, that is roughly samples 15952 to 16047. Clicks outside the recording give
            // an empty range.
            const auto first = std::max(0.0, std::ceil((click.at - reach - from) / step));
            const auto last = std::min(static_cast<double>(samples.size()), (click.at + reach - from) / step);
            for (double j = first; j < last; ++j) {
                const double t = from + j * step - click.at;
                samples[static_cast<std::size_t>(j)] += click.loudness * std::exp(-0.5 * t * t / (width * width)) *
                                                        std::cos(2 * std::numbers::pi * click.pitch * t);
            }
        }
        return {samples.begin(), samples.end()};
    }

private:
    struct Click {
        double at;
        double pitch;
        double loudness;
    };
    static constexpr double width = 0.0006; // seconds
    // At five widths the bell has fallen to exp(-12.5), about 0.000004, so cutting it off there
    // leaves no audible edge.
    static constexpr double reach = 5 * width;
    std::vector<Click> clicks_;
};

TEST(AudioSyncTest, FineFindsAFractionalOffsetOnADriftingClockWithinASampleAt48kHz) {
    // The clock runs 0.02% fast, so its lag slides 13 samples across a window
    // of 65536; the coarse vote is a few milliseconds and its drift a little off.
    struct Case {
        double offset;
        double rate;
    };
    const Clicks sound(90, 21);
    const std::vector<float> a = sound.heard(0, 1, 90);
    // B lasts 70 seconds and starts at most about 11 seconds in, so it ends inside A's 90.
    for (const Case& c : {Case{7.1234567, 1.0002}, Case{11.00003, 0.99985}, Case{9.5, 1}}) {
        const std::vector<float> b = sound.heard(c.offset, c.rate, 70);
        const auto measured =
            AudioSync::fine(a, b, AudioSync::Coarse{c.offset + 0.004, c.rate - 1 + 3e-6, 100, 10, false});
        ASSERT_TRUE(measured) << c.offset;
        EXPECT_NEAR(measured->offset, c.offset, 1.0 / 48000) << c.offset;
        EXPECT_NEAR(measured->rate, c.rate, 1e-7) << c.offset;
        EXPECT_EQ(measured->inliers, measured->windows) << c.offset;
    }
}

TEST(AudioSyncTest, FitIgnoresWindowsThatDisagree) {
    std::vector<AudioSync::WindowResult> results;
    for (int i = 0; i < 6; ++i) results.push_back({10.0 * i, 10.0 * i + 2.5, 5});
    // A window pairs a moment in B with the one in A. This one now says 3.0 s while the other five
    // say 2.5 s, so it must be left out and not averaged in.
    results[3].tA += 0.5;
    const std::optional<AudioSync::Fit> fitted = AudioSync::fit(results, 0);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->inliers, 5);
    EXPECT_NEAR(fitted->offset, 2.5, 1e-12);
    EXPECT_EQ(fitted->drift, 0);
    // Windows 20 s apart whose offsets differ by 30 ms propose drift 0.0015,
    // which is never tried.
    const std::optional<AudioSync::Fit> split = AudioSync::fit({{0, 1, 5}, {20, 21.03, 5}}, 0);
    ASSERT_TRUE(!split || split->drift == 0);
    EXPECT_EQ(AudioSync::fit({}, 0), std::nullopt);
    // An even count takes the mean of the middle two: (2 + 3) / 2. An empty list gives 0.
    EXPECT_DOUBLE_EQ(AudioSync::median({3, 1, 2, 10}), 2.5);
    EXPECT_DOUBLE_EQ(AudioSync::median({}), 0);
}

} // namespace
} // namespace tarnix
