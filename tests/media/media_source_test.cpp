/*
 * Checks how sampling times are chosen and how a composite picks one of its sources by file
 * extension. A recording stub sits at the bottom of both paths: sampledFrames computes the times
 * and hands them to the stub's frames, which notes them and delivers one tiny picture for each,
 * while the composite tests recognize the stub that answered by its marker. The remaining tests
 * cover error messages, the timecode flag and still format names.
 */
#include <gtest/gtest.h>

#include <memory>

#include "media/clip_probe.h"
#include "media/composite_media_source.h"
#include "media/media_error.h"
#include "media/sample_grid.h"
#include "media/still_format.h"

namespace tarnix {
namespace {

// A source that declares a few extensions, answers probes with a marker and
// records the times it is asked for.
class RecordingSource : public MediaSource {
public:
    RecordingSource(std::set<std::string> extensions, double marker)
        : extensions_(std::move(extensions)), marker_(marker) {}

    std::set<std::string> supportedExtensions() const override { return extensions_; }
    // Differs from the video that a composite reports for files no source supports, so a forwarded
    // answer can be told from that default.
    MediaKind kind(const std::filesystem::path&) const override { return MediaKind::audio; }
    // The duration carries the marker, which shows which source answered.
    ClipProbe probe(const std::filesystem::path&) const override { return ClipProbe{.duration = marker_}; }
    std::optional<DataEnd> frames(const std::filesystem::path&, const std::vector<double>& times, std::int64_t,
                                  double tolerance, const FrameSink& sink) const override {
        // Noted before any delivery, so a call counts even if the sink stops at once.
        asked.push_back(times);
        lastTolerance = tolerance;
        for (double time : times)
            if (!sink(SampledFrame{time, Picture(1, 1, 0, 0, 0)})) break;
        return std::nullopt;
    }
    Picture picture(const std::filesystem::path&, double, std::int64_t, std::stop_token) const override {
        return Picture(1, 1, 0, 0, 0);
    }
    bool extractAudio(const std::filesystem::path&, const std::filesystem::path&) const override { return true; }

    // One entry for each call of frames; empty means the source was never asked. Mutable because
    // frames is const.
    mutable std::vector<std::vector<double>> asked;
    mutable double lastTolerance = 0;

private:
    std::set<std::string> extensions_;
    double marker_;
};

std::vector<double> sampledTimes(double duration, double interval, double start, const RecordingSource& source) {
    std::vector<double> delivered;
    // The sink keeps returning true, so the result holds every time the source was asked for.
    source.sampledFrames("clip.mov", duration, interval, 720, start, [&](const SampledFrame& frame) {
        delivered.push_back(frame.time);
        return true;
    });
    return delivered;
}

TEST(SampledFrames, AsksForTheMiddleOfEveryInterval) {
    RecordingSource source({"mov"}, 0);
    // Ten seconds hold 20 intervals of 0.5, and their middles run from 0.25 to 9.75. The tolerance
    // is half an interval, so neighbouring samples' ranges touch without overlapping.
    const auto times = sampledTimes(10, 0.5, 0, source);
    ASSERT_EQ(times.size(), 20u);
    EXPECT_DOUBLE_EQ(times.front(), 0.25);
    EXPECT_DOUBLE_EQ(times.back(), 9.75);
    EXPECT_DOUBLE_EQ(source.lastTolerance, 0.25);
}

TEST(SampledFrames, ShortClipsStartsAndEmptyGrids) {
    struct Case {
        double duration, interval, start;
        std::vector<double> expected;
    };
    // A clip no longer than half an interval gets one sample at its own middle; just above that,
    // at 0.2500001, the normal grid time 0.25 applies. In the start case the grid is 0.25, 0.75,
    // 1.25, and only times after 0.75 remain.
    const Case cases[] = {
        {0.25, 0.5, 0, {0.125}}, // exactly half an interval: the middle of the clip
        {0.2, 0.5, 0, {0.1}},
        {0, 0.5, 0, {0}},
        {0.2500001, 0.5, 0, {0.25}},
        {1.5, 0.5, 0.75, {1.25}}, // a start on a grid time drops that time too
        {0, 0, 0, {}}, // no interval: nothing to sample
    };
    for (const Case& c : cases) {
        RecordingSource source({"mov"}, 0);
        EXPECT_EQ(sampledTimes(c.duration, c.interval, c.start, source), c.expected) << c.duration;
    }
    RecordingSource source({"mov"}, 0);
    // A start between grid times does not shift the grid: after 3.0 comes 3.25, not a new series
    // counted from 3.0.
    EXPECT_DOUBLE_EQ(sampledTimes(10, 0.5, 3.0, source).front(), 3.25);
}

TEST(SampledFrames, StartPastTheLastSampleNeverCallsTheSource) {
    RecordingSource source({"mov"}, 0);
    // 9.75 is the last grid time and the start itself is excluded, so nothing is left to request.
    EXPECT_TRUE(sampledTimes(10, 0.5, 9.75, source).empty());
    EXPECT_TRUE(source.asked.empty());
}

TEST(SampleGrid, SnapsToTheNearestGridTime) {
    struct Case {
        double time, expected;
    };
    // Grid times are 0.25, 0.75, 1.25 and so on. 0.5 lies midway between two and goes to the later
    // one, times before the grid go to its first entry, and there is no upper limit because no
    // clip length is passed.
    for (const Case& c : {Case{0, 0.25}, Case{0.5, 0.75}, Case{-3, 0.25}, Case{0.74, 0.75}, Case{100, 100.25}})
        EXPECT_DOUBLE_EQ(SampleGrid::snap(c.time, 0.5), c.expected) << c.time;
}

std::unique_ptr<CompositeMediaSource> twoSources(RecordingSource** first = nullptr) {
    auto a = std::make_unique<RecordingSource>(std::set<std::string>{"mov", "jpg"}, 1);
    auto b = std::make_unique<RecordingSource>(std::set<std::string>{"jpg", "png"}, 2);
    // Taken before the move below. The object stays where it is on the heap, so the pointer is
    // good for as long as the composite holds the source.
    if (first) *first = a.get();
    std::vector<std::unique_ptr<MediaSource>> sources;
    sources.push_back(std::move(a));
    sources.push_back(std::move(b));
    return std::make_unique<CompositeMediaSource>(std::move(sources));
}

TEST(CompositeMediaSource, ForwardsToTheFirstSourceOfTheLowerCasedExtension) {
    const auto composite = twoSources();
    EXPECT_EQ(composite->supportedExtensions(), (std::set<std::string>{"jpg", "mov", "png"}));
    EXPECT_EQ(composite->probe("a/clip.MOV").duration, 1);
    EXPECT_EQ(composite->probe("a/clip.mov").duration, 1);
    // Both sources declare jpg; marker 1 shows that the earlier one in the list wins.
    EXPECT_EQ(composite->probe("still.jpg").duration, 1);
    EXPECT_EQ(composite->probe("still.PNG").duration, 2);
    EXPECT_EQ(composite->kind("clip.mov"), MediaKind::audio);
}

TEST(CompositeMediaSource, UnsupportedFiles) {
    RecordingSource* first = nullptr;
    const auto composite = twoSources(&first);
    // An unknown extension, no extension at all, and a name that equals an extension but has no
    // dot.
    for (const char* file : {"/footage/notes.txt", "/footage/clip", "/footage/mov"}) {
        // Asking for the kind never fails for these files, unlike the calls below.
        EXPECT_EQ(composite->kind(file), MediaKind::video);
        try {
            composite->probe(file);
            FAIL() << file;
        } catch (const MediaError& error) {
            EXPECT_EQ(error.kind(), MediaError::Kind::unsupported);
            EXPECT_EQ(std::string(error.what()),
                      "Unsupported file: " + std::filesystem::path(file).filename().string());
        }
        int delivered = 0;
        EXPECT_THROW(composite->frames(file, {0.25}, 720, 0.25, [&](const SampledFrame&) { return ++delivered > 0; }),
                     MediaError);
        // The error comes before the sink sees a frame.
        EXPECT_EQ(delivered, 0);
        EXPECT_THROW(composite->extractAudio(file, "out.caf"), MediaError);
        EXPECT_THROW(composite->picture(file, 0, 720, {}), MediaError);
    }
    // Nor was the first source tried as a fallback for any of these files.
    EXPECT_TRUE(first->asked.empty());

    const CompositeMediaSource empty({});
    EXPECT_TRUE(empty.supportedExtensions().empty());
    EXPECT_THROW(empty.probe("clip.mov"), MediaError);
}

TEST(MediaError, Sentences) {
    // Messages name the file without its folders.
    EXPECT_STREQ(MediaError::noTracks("/a/b/clip.mov").what(), "No video or audio track: clip.mov");
    EXPECT_STREQ(MediaError::unreadable("/a/b/clip.mov", "audio read").what(), "Unreadable clip.mov: audio read");
}

TEST(ClipProbe, TimecodeIsReadUnlessASidecarWithholdsIt) {
    const SourceTimecode timecode(10, 25, 1, false, SourceTimecode::Origin::container);
    // A timecode that is present counts as read even with the withheld flag set; the answer is
    // false only when the flag is set and there is no timecode.
    EXPECT_TRUE((ClipProbe{.timecode = timecode, .timecodeWithheld = true}).timecodeRead());
    EXPECT_TRUE((ClipProbe{.timecode = timecode}).timecodeRead());
    EXPECT_TRUE(ClipProbe{}.timecodeRead());
    EXPECT_FALSE((ClipProbe{.timecodeWithheld = true}).timecodeRead());
}

TEST(StillFormat, TextForms) {
    EXPECT_EQ(stillFormatFromText("jpeg"), StillFormat::jpeg);
    EXPECT_EQ(stillFormatFromText("png"), StillFormat::png);
    // Names are matched exactly: neither another case nor the common short form "jpg" is accepted.
    EXPECT_EQ(stillFormatFromText("PNG"), std::nullopt);
    EXPECT_EQ(stillFormatFromText("jpg"), std::nullopt);
}

} // namespace
} // namespace tarnix
