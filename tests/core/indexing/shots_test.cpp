/*
 * Runs the cropping, shot cutting and labelling functions on small made-up inputs whose right
 * answers can be worked out by hand. Pictures carry their coordinates as colours, and frame
 * vectors point along single axes, so two frames are either alike or wholly different. The
 * builders pictureAxis and framesOnAxes feed the cutting, motion and labelling tests, and rangesOf
 * strips cut shots down to their time ranges for comparison. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/indexing/frame_crops.h"
#include "core/indexing/shot_labeler.h"
#include "core/indexing/shot_segmentation.h"
#include "core/indexing/sound_shots.h"
#include "domain/labels/label_category.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

// A picture whose pixel at (x, y) has red = x and green = y, so a crop tells
// where it was cut from by its first pixel.
Picture gradient(std::int64_t width, std::int64_t height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4), 255);
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>((y * width + x) * 4);
            // A quarter of the coordinate is stored because a byte ends at 255: the farthest
            // corner expected below, 560, becomes 140. Columns from 1024 on wrap round to 0, which
            // does not matter as only a crop's first pixel is read.
            rgba[at] = static_cast<std::uint8_t>(x / 4);
            rgba[at + 1] = static_cast<std::uint8_t>(y / 4);
        }
    return Picture(width, height, std::move(rgba));
}

TEST(FrameCrops, SquareCropsLieAlongTheLongSide) {
    struct Case {
        const char* name;
        std::int64_t width, height, code;
        std::optional<std::int64_t> x, y; // the crop's corner; nothing when there is no crop
        std::int64_t side;
    };
    // Codes 0, 1 and 2 ask for the start, centre and end. At 1280 by 720 the spare length is 560,
    // so the centre crop begins at 280 and the end crop at 560; a tall picture moves y instead. A
    // square has a crop under code 1 alone.
    const Case cases[] = {
        {"wide start", 1280, 720, 0, 0, 0, 720},         {"wide centre", 1280, 720, 1, 280, 0, 720},
        {"wide end", 1280, 720, 2, 560, 0, 720},         {"tall start", 720, 1280, 0, 0, 0, 720},
        {"tall centre", 720, 1280, 1, 0, 280, 720},      {"tall end", 720, 1280, 2, 0, 560, 720},
        {"odd difference", 724, 720, 1, 0, 0, 720},      {"square centre is itself", 720, 720, 1, 0, 0, 720},
        {"square has no start", 720, 720, 0, {}, {}, 0}, {"square has no end", 720, 720, 2, {}, {}, 0},
    };
    for (const Case& c : cases) {
        const std::optional<Picture> crop = squareCrop(gradient(c.width, c.height), c.code);
        // Presence is compared before the crop is used, since reading an empty optional is
        // undefined.
        ASSERT_EQ(crop.has_value(), c.x.has_value()) << c.name;
        if (!crop) continue;
        EXPECT_EQ(crop->width(), c.side) << c.name;
        EXPECT_EQ(crop->height(), c.side) << c.name;
        EXPECT_EQ(crop->rgba()[0], *c.x / 4) << c.name;
        EXPECT_EQ(crop->rgba()[1], *c.y / 4) << c.name;
    }
}

// Unit vectors of picture width pointing at an axis, or between two.
std::vector<float> pictureAxis(std::size_t at) {
    std::vector<float> vector(768, 0.0f);
    vector[at] = 1;
    return vector;
}

std::vector<TimedEmbedding> framesOnAxes(const std::vector<std::size_t>& axes) {
    std::vector<TimedEmbedding> frames;
    // Frames lie in the middle of half-second steps, at 0.25, 0.75, 1.25 and so on, so n frames
    // cover n / 2 seconds.
    for (std::size_t i = 0; i < axes.size(); ++i)
        frames.push_back({0.25 + 0.5 * static_cast<double>(i), pictureAxis(axes[i])});
    return frames;
}

std::vector<TimeRange> rangesOf(const std::vector<CutShot>& shots) {
    std::vector<TimeRange> ranges;
    for (const CutShot& shot : shots) ranges.push_back(shot.range);
    return ranges;
}

TEST(ShotSegmentation, CutsAtAbruptChangesThatStandOutFromTheirSurroundings) {
    const Segmentation confirmed{0.8f, 0.85f, 4, 3};
    std::vector<std::size_t> twenty(10, 0);
    twenty.resize(20, 1);
    const std::vector<CutShot> two = cutShots(framesOnAxes(twenty), confirmed, 10);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(rangesOf(two), (std::vector<TimeRange>{{0, 5}, {5, 10}})); // frames 9 and 10 lie at 4.75 and 5.25
    EXPECT_EQ(two[0].vector, pictureAxis(0));
    // All frames of the second shot carry the same vector, and the earliest of them is the
    // keyframe.
    EXPECT_EQ(two[1].keyframe, 5.25);

    // A one-frame flash: the frames around it look alike, so the context
    // test turns it down, unless the test is off.
    const std::vector<TimedEmbedding> flash = framesOnAxes({0, 0, 0, 0, 1, 0, 0, 0, 0});
    EXPECT_EQ(cutShots(flash, Segmentation{0.8f, 0.85f, 4, 1}, 5).size(), 1u);
    // The two calls differ only in the second value: at 0.85 the flash stays inside one shot, at
    // 2.0 it is cut out, which leaves three shots: before, during and after.
    EXPECT_EQ(cutShots(flash, Segmentation{0.8f, 2.0f, 4, 1}, 5).size(), 3u);
}

TEST(ShotSegmentation, ShortGroupsFoldIntoTheirNeighbours) {
    const Segmentation pair = Segmentation::pair();
    // Groups of 1, 1 and 5 frames: the first two make one group of 2.
    EXPECT_EQ(rangesOf(cutShots(framesOnAxes({0, 1, 2, 2, 2, 2, 2}), pair, 3.5)),
              (std::vector<TimeRange>{{0, 1}, {1, 3.5}}));
    // A last group of 1 joins the shot before it, which runs to the end.
    EXPECT_EQ(rangesOf(cutShots(framesOnAxes({0, 0, 0, 1}), pair, 2)), (std::vector<TimeRange>{{0, 2}}));
    EXPECT_TRUE(cutShots({}, pair, 10).empty());
    // A lone frame still makes a shot, although groups of one were folded above: it has no
    // neighbour to join.
    const std::vector<CutShot> one = cutShots(framesOnAxes({3}), pair, 0.5);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (CutShot{{0, 0.5}, 0.25, pictureAxis(3)}));
}

TEST(ShotSegmentation, MotionIsTheMeanChangeBetweenNeighbours) {
    const std::vector<TimedEmbedding> frames = framesOnAxes({0, 0, 1, 1, 1});
    // Five frames make four steps, and only the one from axis 0 to axis 1 changes, by 1, so the
    // mean is 1 / 4 = 0.25.
    EXPECT_DOUBLE_EQ(motion(frames, 0, 10), 0.25);
    EXPECT_DOUBLE_EQ(motion(frames, 1, 2.5), 0); // frames at 1.25 and 1.75
    EXPECT_DOUBLE_EQ(motion(frames, 0, 0.5), 0); // one frame
    // The range leaves out its end: 0.25 and 0.75 are in, 1.25 is not.
    EXPECT_EQ(framesInRange(frames, 0.25, 1.25).size(), 2u);
}

TEST(SoundShots, SpeechAndSoundShapeTheShots) {
    const auto speech = [](std::vector<TimeRange> ranges) {
        std::vector<TranscriptSegment> segments;
        for (const TimeRange& range : ranges) segments.push_back({ClipID(1), range, "words", {}});
        return segments;
    };
    const auto sounds = [](std::vector<TimeRange> ranges) {
        std::vector<SoundEvent> events;
        for (const TimeRange& range : ranges) events.push_back({ClipID(1), range, "dog", 0.9});
        return events;
    };
    struct Case {
        const char* name;
        std::vector<TranscriptSegment> speech;
        std::vector<SoundEvent> sounds;
        double duration;
        std::vector<TimeRange> shots;
    };
    // Stretches without speech or sound become shots too: 75 silent seconds give three of 25. In
    // the long passage the gaps are 1.5 s and 1 s; it parts at the larger one, and that gap
    // belongs to no shot. In the next case the 1 s pause at 20 is bridged, while the 5 s pause at
    // 40 gets a shot of its own.
    const Case cases[] = {
        {"no duration", speech({{0, 5}}), {}, 0, {}},
        {"silence in even pieces", {}, {}, 75, {{0, 25}, {25, 50}, {50, 75}}},
        {"speech between fillers", speech({{10, 20}}), {}, 40, {{0, 10}, {10, 20}, {20, 40}}},
        {"a long passage splits at its largest gap",
         speech({{0, 30}, {31.5, 50}, {51, 80}}),
         {},
         80,
         {{0, 30}, {31.5, 80}}},
        {"a pause over two seconds parts the speech",
         speech({{0, 20}, {21, 40}, {45, 70}}),
         {},
         70,
         {{0, 40}, {40, 45}, {45, 70}}},
        {"sound inside speech is ignored, after it is a shot",
         speech({{0, 20}}),
         sounds({{5, 8}, {25, 30}}),
         40,
         {{0, 20}, {20, 25}, {25, 30}, {30, 40}}},
        {"a sliver takes in the next piece", speech({{1, 21}}), {}, 40, {{0, 21}, {21, 40}}},
        {"a last sliver joins the shot before", speech({{0, 39}}), {}, 40, {{0, 40}}},
    };
    for (const Case& c : cases) EXPECT_EQ(audioShots(c.speech, c.sounds, c.duration), c.shots) << c.name;
}

TEST(ShotLabeler, LabelsAShotByTheProminentPromptsOfEachCategory) {
    LabelVocabulary vocabulary;
    const auto own = [](std::string attribute, std::string value, std::string prompt) {
        LabelDefinition label;
        label.attribute = std::move(attribute);
        label.value = std::move(value);
        label.prompt = std::move(prompt);
        return label;
    };
    const LabelDefinition dog = own("subject", "sheepdog", "a photo of a sheepdog");
    const LabelDefinition night = own("setting", "nightclub", "a nightclub");
    vocabulary.rows = {dog, night};
    // The word order matches the axes used below: the sheepdog prompt points along axis 0, the
    // nightclub prompt along axis 1.
    const testing::WordEmbedder words({"sheepdog", "nightclub"});
    const ShotLabeler labeler = ShotLabeler::make(vocabulary, words);
    ASSERT_EQ(labeler.rows * labeler.dimension, static_cast<std::int64_t>(labeler.matrix.size()));

    // A shot pointing at the sheepdog prompt is labelled with it; its frames
    // count through the best of them.
    const std::map<std::string, std::string> labels = labeler.label(pictureAxis(0), {});
    EXPECT_EQ(labels.size(), 5u);
    EXPECT_NE(labels.at("subject").find("sheepdog"), std::string::npos);
    EXPECT_EQ(labels.at("labels_version"), vocabulary.stamp());
    EXPECT_EQ(labels.at("setting").find("nightclub"), std::string::npos);
    // The shot vector is all zero, so what the nightclub row scores comes from the frame alone.
    const std::vector<float> shot(768, 0.0f);
    const std::vector<float> frame = pictureAxis(1);
    const std::vector<float> logits = labeler.logits(shot, {frame});
    const ShotLabeler::Scored setting = *labeler.scored("setting");
    const auto row = std::find_if(setting.labels.begin(), setting.labels.end(),
                                  [](const LabelDefinition& label) { return label.value == "nightclub"; });
    ASSERT_NE(row, setting.labels.end());
    // The logits cover the rows of all categories in one list, so the label's place within its
    // category is added to the category's offset.
    EXPECT_FLOAT_EQ(logits[static_cast<std::size_t>(setting.offset + (row - setting.labels.begin()))], 50);

    // One matching frame carries its half in full.
    EXPECT_EQ(labeler.label(shot, {frame}).at("setting"), "nightclub");

    // A candidate lands before its category's null rows.
    const LabelDefinition puppy = own("subject", "puppy", "a puppy");
    const ShotLabeler grown = ShotLabeler::build(labeler, puppy, words);
    // The new row goes in ahead of the setting rows, so their offset grows by one. Building again
    // with the same candidate adds no row.
    EXPECT_EQ(grown.rows, labeler.rows + 1);
    EXPECT_EQ(grown.scored("subject")->labels.back().value, "puppy");
    EXPECT_EQ(grown.scored("setting")->offset, setting.offset + 1);
    EXPECT_EQ(ShotLabeler::build(grown, puppy, words).rows, grown.rows);
}

TEST(ShotLabeler, AZeroShotSharesItsProbabilityEvenly) {
    // Four labels and two null rows make six logits, but the result has five values: one for each
    // label and a last one for the nulls together. Equal logits give 1 / 5 = 0.2 each, so the two
    // nulls weigh as one. Without null rows the last value is still there and is 0.
    ShotLabeler::Scored entry{*LabelCategory::named("subject"), {}, 0, 2};
    entry.labels.resize(4);
    const std::vector<float> p = ShotLabeler::probabilities(std::vector<float>(6, 0.0f), entry);
    EXPECT_EQ(p, std::vector<float>(5, 0.2f));
    entry.nulls = 0;
    EXPECT_EQ(ShotLabeler::probabilities(std::vector<float>(4, 0.0f), entry).back(), 0.0f);
}

} // namespace
} // namespace tarnix
