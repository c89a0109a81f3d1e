/*
 * Checks the arithmetic and text rules of the FCPXML export: frame durations as fractions of a
 * second, rounding to frames, the timeline's start timecode, and XML escaping. A frame count stays
 * a whole number and is multiplied by the frame's numerator only when written, so 48 frames of
 * 1001/24000 give 48048/24000.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "export/internal/fcpxml_time.h"

namespace tarnix::FCPXML {
namespace {

TEST(FCPXMLTime, WritesFramesAsUnreducedSeconds) {
    EXPECT_EQ(time(48, {1001, 24000}), "48048/24000s");
    EXPECT_EQ(time(0, pal), "0/2500s");
    EXPECT_EQ(time(250, pal), "25000/2500s");
}

TEST(FCPXMLTime, FrameDurationOfMeasuredRates) {
    struct Case {
        double fps;
        FrameDuration frame;
    };
    // A rate near a standard one takes its exact fraction; others keep their own rate over 100.
    // Thus 24.4 is 0.4 from 24, inside the 0.48 allowed, but 48 is 2 from 50, where only 1 is
    // allowed. NaN needs its own row because it compares false with every number.
    const Case cases[] = {
        {23.98, {1001, 24000}},
        {23.976, {1001, 24000}},
        {29.97002, {1001, 30000}},
        {59.94, {1001, 60000}},
        {24.4, {100, 2400}}, // within 2 % of 24
        {48, {100, 4800}}, // nearest 50 but not within 2 %
        {15, {100, 1500}},
        {120, {100, 12000}},
        {0, {1001, 60000}},
        {-3, {1001, 60000}},
        {std::numeric_limits<double>::quiet_NaN(), {1001, 60000}},
    };
    for (const Case& c : cases) EXPECT_EQ(frameDuration(c.fps), c.frame) << c.fps;
}

TEST(FCPXMLTime, DivisorIsPositiveAndNeverZero) {
    EXPECT_EQ(gcd(1001, 30000), 1);
    EXPECT_EQ(gcd(100, 2500), 100);
    EXPECT_EQ(gcd(-100, 2500), 100);
    // Two zeros give 1, so a caller can divide by the result.
    EXPECT_EQ(gcd(0, 0), 1);
}

// The tolerance is tiny: 2.9999999999 counts as 3 frames, while 2.99 is still cut down to 2.
TEST(FCPXMLTime, RoundsHalvesAwayFromZeroAndForgivesNoiseBelowWholeFrames) {
    EXPECT_EQ(nearest(2.5), 3);
    EXPECT_EQ(nearest(-2.5), -3);
    EXPECT_EQ(nearest(250.25), 250);
    EXPECT_EQ(wholeFrames(2.9999999999), 3);
    EXPECT_EQ(wholeFrames(2.99), 2);
}

Clip videoWith(std::optional<SourceTimecode> timecode) {
    Clip clip;
    clip.kind = MediaKind::video;
    clip.timecode = timecode;
    return clip;
}

// The typed text sets the frame count, and the rate and the clip settle how it is counted.
// Drop-frame skips two numbers a minute except every tenth, so an hour at 29.97 is 108000 - 54 × 2
// = 107892 frames. Unreadable text starts at 0 yet keeps the counting mode.
TEST(FCPXMLTime, TimelineStartReadsTheTypedTimecode) {
    const SourceTimecode dropTimecode(0, 30000, 1001, true, SourceTimecode::Origin::container);
    const SourceTimecode sidecarDrop(0, 30000, 1001, true, SourceTimecode::Origin::sidecar);
    const SourceTimecode nonDrop(0, 30000, 1001, false, SourceTimecode::Origin::container);
    struct Case {
        const char* name;
        const char* text;
        FrameDuration frame;
        std::optional<SourceTimecode> firstVideo;
        std::int64_t frames;
        bool drop;
    };
    const FrameDuration ntsc{1001, 30000};
    const Case cases[] = {
        {"one hour at 25", "01:00:00:00", pal, std::nullopt, 90000, false},
        {"semicolon at 29.97", "01:00:00;00", ntsc, std::nullopt, 107892, true},
        {"semicolon at 25 counts whole frames", "01:00:00;00", pal, std::nullopt, 90000, false},
        {"drop-frame clip at 29.97", "01:00:00:00", ntsc, dropTimecode, 107892, true},
        {"no hint at 29.97 defaults to drop", "01:00:00:00", ntsc, std::nullopt, 107892, true},
        {"non-drop clip at 29.97", "01:00:00:00", ntsc, nonDrop, 108000, false},
        {"sidecar timecode gives no hint", "01:00:00:00", ntsc, sidecarDrop, 107892, true},
        {"unreadable at 29.97 keeps DF", "01:61:00:00", ntsc, std::nullopt, 0, true},
        {"empty at 25", "", pal, std::nullopt, 0, false},
        {"frames beyond the rate", "00:00:00:25", pal, std::nullopt, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<Item> items;
        // An audio item without timecode leads every list, so the hint has to be found past the
        // first item.
        Item audio;
        audio.clip.kind = MediaKind::audio;
        items.push_back(audio);
        if (c.firstVideo) {
            Item video;
            video.clip = videoWith(c.firstVideo);
            items.push_back(video);
        }
        const TimelineStart start = timelineStart(c.text, c.frame, items);
        EXPECT_EQ(start.frames, c.frames) << c.name;
        EXPECT_EQ(start.dropFrame, c.drop) << c.name;
    }
}

TEST(FCPXMLText, EscapesMarkupAndDropsWhatXMLCannotHold) {
    struct Case {
        const char* name;
        std::string text;
        std::string escaped;
    };
    // The NUL row passes its length because a plain C string would end at the NUL. The
    // noncharacter literal is split before "b", which would otherwise be read as another hex digit
    // of the escape.
    const Case cases[] = {
        {"markup", "R&D <final>", "R&amp;D &lt;final&gt;"},
        {"entity already written", "&amp;", "&amp;amp;"},
        {"quotes", "say \"cut\" isn't it", "say &quot;cut&quot; isn't it"},
        {"bell dropped", "take\x07 one", "take one"},
        {"NUL and escape dropped", std::string("a\0b\x1B", 4), "ab"},
        {"tab, line feed and return stay", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"Latin-1 byte replaced", "caf\xE9", "caf\xEF\xBF\xBD"},
        {"surrogate half replaced", "x\xED\xA0\x80y", "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy"},
        {"noncharacters dropped",
         "a\xEF\xBF\xBE\xEF\xBF\xBF"
         "b",
         "ab"},
        {"replacement character stays", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"middle dot stays", "Vows \xC2\xB7 rings", "Vows \xC2\xB7 rings"},
    };
    for (const Case& c : cases) EXPECT_EQ(escape(c.text), c.escaped) << c.name;
}

// Only the last dot counts, and a dot in first place starts a name, not an extension.
TEST(FCPXMLText, NameWithoutExtension) {
    EXPECT_EQ(nameWithoutExtension("A001.mov"), "A001");
    EXPECT_EQ(nameWithoutExtension("take.2.mp4"), "take.2");
    EXPECT_EQ(nameWithoutExtension("README"), "README");
    EXPECT_EQ(nameWithoutExtension(".hidden"), ".hidden");
}

} // namespace
} // namespace tarnix::FCPXML
